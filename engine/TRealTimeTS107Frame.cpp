// The frame step of the detector: once every FrameLength samples, on the audio thread,
// from the energies of the last completed block to the note states and intensities that
// the frame handler reads. Shared by both layouts.

#include "engine/TRealTimeTS107.h"

#include <algorithm>
#include <cmath>

void TRealTimeTS107::RunFrame() noexcept
{
    // Options first, then the requests the setters made before switching them on.
    const bool autoTune = AutoTune.load(std::memory_order_acquire);
    const bool monophonic = Monophonic.load(std::memory_order_acquire);
    if (TuneResetRequested.load(std::memory_order_relaxed) &&
        TuneResetRequested.exchange(false, std::memory_order_acq_rel))
        ApplyTuningReset();
    if (MonoClearRequested.load(std::memory_order_relaxed) &&
        MonoClearRequested.exchange(false, std::memory_order_acq_rel)) {
        for (int i = 0; i < NotesCount; ++i)
            MonoHist1[i] = MonoHist2[i] = 0.0f;
    }

    FindPeaks(SharpKoef.load(std::memory_order_relaxed));
    if (autoTune)
        AutoTuneStep();
    UnmixHarmonics();
    DecideNotes();
    if (monophonic)
        MonophonicReduction();
    PublishLevels();
    if (FrameHandler != nullptr)
        FrameHandler->OnFrameProcessed();
}

// A peak exceeds the note below, is not exceeded by the note above, and stands out from
// the sum of both neighbours by the sharpness factor. Notes 0 and N - 1 are never peaks.
void TRealTimeTS107::FindPeaks(float sharpKoef) noexcept
{
    const int N = NotesCount;
    Rising[1] = Energy[1] > Energy[0];
    for (int j = 2; j < N; ++j) {
        const int m = j - 1;
        Peak2[m] = Peak1[m];
        Peak1[m] = Peak0[m];
        Rising[j] = Energy[j] > Energy[m];
        Peak0[m] = !Rising[j] && Rising[m] && Energy[m] * sharpKoef > Energy[j] + Energy[m - 1];
    }
}

// Energy leaning to the upper neighbours of the peaks tunes the bank up, to the lower ones
// down; the deviation stays within +-0.75 semitone by jumping a semitone at the limits.
void TRealTimeTS107::AutoTuneStep() noexcept
{
    float L = 0.0f, C = 0.0f, Rt = 0.0f;
    for (int p = 1; p < NotesCount - 1; ++p) {
        if (Peak0[p]) {
            L += Energy[p - 1];
            C += Energy[p];
            Rt += Energy[p + 1];
        }
    }
    if (C == 0.0f)
        return;
    TuneCenter = TuneLeak * TuneCenter + C;
    TuneRight = TuneLeak * TuneRight + Rt;
    TuneLeft = TuneLeak * TuneLeft + L;
    const float skew = std::sqrt(TuneRight / TuneCenter) - std::sqrt(TuneLeft / TuneCenter);
    const float deviation = Deviation.load(std::memory_order_relaxed);
    if (skew < -0.01f) {
        float dev = deviation + 0.02f * skew;
        if (dev < -0.75f)
            dev = dev + 1.0f;
        RetuneOnAudioThread(dev);
    } else if (skew > 0.01f) {
        float dev = deviation + 0.02f * skew;
        if (dev > 0.75f)
            dev = dev - 1.0f;
        RetuneOnAudioThread(dev);
    }
}

// Which non-negative fundamental energies, each at most the bound its harmonics allow,
// best explain the bank's energies through the harmonic model: a projected Gauss-Seidel
// solution, ten sweeps, starting every frame from the bounds.
void TRealTimeTS107::UnmixHarmonics() noexcept
{
    const int N = NotesCount;
    const THarmonicWeights& w = HarmonicWeights;
    float* const U = UpperBound.Data();
    float* const F = Intensity.Data();

    for (int j = 0; j < N; ++j)
        Amplitude[j] = std::sqrt(Energy[j]);

    // A fundamental is believed only as far as its harmonics are present.
    for (int j = 0; j < N; ++j) {
        const float a = Amplitude[j];
        float bound;
        if (j <= N - 25) {
            const float c12 = a * w.Slope2 + Amplitude[j + 12];
            const float c19 = a * w.Slope3 + Amplitude[j + 19];
            const float c24 = a * w.Slope4 + Amplitude[j + 24];
            if (c12 < 0.0f || c19 < 0.0f || c24 < 0.0f) {
                bound = 0.0f;
            } else {
                const float least = std::min(std::min(a, c12), std::min(c19, c24));
                bound = least * least;
            }
        } else if (j <= N - 20) {
            const float c12 = a * w.Slope2 + Amplitude[j + 12];
            const float c19 = a * w.Slope3 + Amplitude[j + 19];
            if (c12 < 0.0f || c19 < 0.0f) {
                bound = 0.0f;
            } else {
                const float least = std::min(std::min(a, c12), c19);
                bound = least * least;
            }
        } else if (j <= N - 13) {
            const float c12 = a * w.Slope2 + Amplitude[j + 12];
            if (c12 < 0.0f)
                bound = 0.0f;
            else if (a > c12)
                bound = c12 * c12;
            else
                bound = Energy[j];
        } else {
            bound = Energy[j];
        }
        U[j] = F[j] = bound;
    }

    for (int j = 0; j < N; ++j) {
        if (j <= N - 25)
            HarmonicRhs[j] = w.R4_0 * U[j] + w.R4_12 * U[j + 12] + w.R4_19 * U[j + 19] +
                             w.R4_24 * U[j + 24];
        else if (j <= N - 20)
            HarmonicRhs[j] = w.R3_0 * U[j] + w.R3_12 * U[j + 12] + w.R3_19 * U[j + 19];
        else if (j <= N - 13)
            HarmonicRhs[j] = w.R2_0 * U[j] + w.R2_12 * U[j + 12];
        else
            HarmonicRhs[j] = U[j];
    }

    // The sweeps run on a copy framed by 24 zeros on either side, so that neighbours
    // outside the bank drop out without a test. Within a sweep the upper neighbours of a
    // note still hold the previous sweep's values when the note's turn comes, so their
    // terms are taken for all notes at once (a loop the compiler vectorises); only the
    // lower neighbours, already updated in this sweep, are taken note by note.
    float* __restrict const W = UnmixWork.Data() + kUnmixMargin;
    float* __restrict const base = UnmixBase.Data();
    const float* __restrict const rhs = HarmonicRhs.Data();
    const float* __restrict const bound = U;
    for (int j = 0; j < N; ++j)
        W[j] = F[j];
    auto project = [&](int j, float v) { W[j] = std::min(std::max(v, 0.0f), bound[j]); };
    const int endA = N - 24, endB = N - 19, endC = N - 12;
    for (int sweep = 0; sweep < 10; ++sweep) {
        for (int j = 0; j < endA; ++j)
            base[j] = rhs[j] - ((w.N4_5 * W[j + 5] + w.N4_7 * W[j + 7]) +
                                (w.N4_12 * W[j + 12] + (w.N4_19 * W[j + 19] + w.N4_24 * W[j + 24])));
        for (int j = endA; j < endB; ++j)
            base[j] = rhs[j] - (w.N3_7 * W[j + 7] + (w.N3_up12 * W[j + 12] + w.N3_19 * W[j + 19]));
        for (int j = endB; j < endC; ++j)
            base[j] = rhs[j] - w.N2_up12 * W[j + 12];

        // The nearest lower neighbour comes last, to keep the chain between notes short.
        for (int j = 0; j < endA; ++j)
            project(j, (base[j] - ((w.N4_24 * W[j - 24] + w.N4_19 * W[j - 19]) +
                                   (w.N4_12 * W[j - 12] + w.N4_7 * W[j - 7]))) -
                           w.N4_5 * W[j - 5]);
        for (int j = endA; j < endB; ++j)
            project(j, (base[j] - ((w.N3_24 * W[j - 24] + w.N3_19 * W[j - 19]) +
                                   (w.N3_down12 * W[j - 12] + w.N3_7 * W[j - 7]))) -
                           w.N3_5 * W[j - 5]);
        for (int j = endB; j < endC; ++j)
            project(j, (base[j] - ((w.N2_24 * W[j - 24] + w.N2_19 * W[j - 19]) +
                                   w.N2_down12 * W[j - 12])) -
                           w.N2_7 * W[j - 7]);
        for (int j = endC; j < N; ++j)
            project(j, rhs[j] - ((w.N1_24 * W[j - 24] + w.N1_19 * W[j - 19]) +
                                 w.N1_12 * W[j - 12]));
    }
    for (int j = 0; j < N; ++j)
        F[j] = W[j];
}

void TRealTimeTS107::SpectrumAmplitudeMulEqualizer() noexcept
{
    for (int j = 0; j < NotesCount; ++j)
        EqAmplitude[j] = Amplitude[j] * EqKoef[j].load(std::memory_order_relaxed);
}

// The intensity of the frame's loudest peak, 0 when there is none.
float TRealTimeTS107::LoudestPeakIntensity() const noexcept
{
    float loudest = 0.0f;
    for (int j = 1; j < NotesCount - 1; ++j)
        if (Peak0[j] && Intensity[j] > loudest)
            loudest = Intensity[j];
    return loudest;
}

// The relative gate asks a peak's intensity for r^2 times the square of the frame's loudest
// amplitude M. The two lie on different scales: M is a resonator's raw level, the intensity
// what the harmonic unmixing leaves of it, and the unmixing believes a fundamental only as far
// as its harmonics are present, so a pure tone keeps PureToneShare of its energy (1/16). A gate
// above 1/4 would refuse a lone sine, the loudest and only note there is. So the gate asks no
// more than the loudest peak's own intensity, unless that peak keeps less than half a pure
// tone's share of the loudest energy: then it is a remnant beside a sound the unmixing explains
// otherwise, and the gate stops at that half share. Up to a gate of sqrt(1/32), about 0.18, the
// threshold is r^2 M^2 in every frame, the default 0.13 among them; so it is in a frame without
// a peak, where it decides nothing. The absolute gate is a fixed floor.
float TRealTimeTS107::GateThreshold(float M, float loudestPeak) const noexcept
{
    float relative = M * (M * RelGate2.load(std::memory_order_relaxed));
    if (loudestPeak > 0.0f) {
        const float halfPureTone = 0.5f * HarmonicWeights.PureToneShare * (M * M);
        const float loudestNote = std::max(loudestPeak, halfPureTone);
        if (loudestNote < relative)
            relative = loudestNote;
    }
    const float absolute = AbsGate.load(std::memory_order_relaxed);
    return relative > absolute ? relative : absolute;
}

// Gates and the three-frame rule.
void TRealTimeTS107::DecideNotes() noexcept
{
    const int N = NotesCount;
    const bool equalizer = Equalizer.load(std::memory_order_relaxed);

    float M = 0.0f;
    if (equalizer) {
        SpectrumAmplitudeMulEqualizer();
        for (int j = 0; j < N; ++j)
            if (EqAmplitude[j] > M)
                M = EqAmplitude[j];
    } else {
        for (int j = 0; j < N; ++j)
            if (Amplitude[j] > M)
                M = Amplitude[j];
    }

    if (equalizer) {
        for (int j = 1; j < N - 1; ++j)
            if (Peak0[j] || NoteOn[j])
                Intensity[j] = Intensity[j] * EqKoef2[j].load(std::memory_order_relaxed);
    }

    FrameThreshold = GateThreshold(M, LoudestPeakIntensity());

    for (int j = 1; j < N - 1; ++j)
        if (Peak0[j] && Intensity[j] < FrameThreshold)
            Peak0[j] = false;

    // A note needs a peak in three frames running to start and ends after three frames
    // running without one.
    for (int j = 1; j < N - 1; ++j) {
        if (NoteOn[j])
            NoteOn[j] = Peak2[j] || Peak1[j] || Peak0[j];
        else
            NoteOn[j] = Peak2[j] && Peak1[j] && Peak0[j];
    }
}

// Only the lowest sounding note stays on; it goes off for one frame when its energy dipped
// one frame ago and rose again, so the recorder sees a re-attack.
void TRealTimeTS107::MonophonicReduction() noexcept
{
    const int N = NotesCount;
    int k = 0;
    while (k < N && !NoteOn[k])
        ++k;
    if (k < N) {
        const float a = MonoHist1[k], b = MonoHist2[k], c = Energy[k];
        if (a < b && a < c && (b + c) - 2.0f * a > ((b + c) + 2.0f * a) * Banks[ActiveBank].DipThreshold[k])
            NoteOn[k] = false;
        for (int l = k + 1; l < N; ++l)
            NoteOn[l] = false;
    }
    for (int l = 1; l < N - 1; ++l) {
        MonoHist2[l] = MonoHist1[l];
        MonoHist1[l] = Energy[l];
    }
}
