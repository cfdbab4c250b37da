// The tuning controls of the detector. They run on the host's or the editor's thread while
// the audio thread may be inside OnDataReceived: plain values are atomics that the next
// frame reads, coefficient sets are designed in a spare set and handed over (see
// PublishKoefsLocked), and changes to audio-thread state are requests that the audio
// thread carries out at its next frame.

#include "engine/TRealTimeTS107.h"

#include <algorithm>
#include <cmath>

namespace {

bool ValidSelectivity(float s) noexcept { return s > 0.0f && s <= 1.0f; }
bool ValidDeviation(float dev) noexcept { return dev >= -100.0f && dev <= 100.0f; }

} // namespace

void TRealTimeTS107::SetAbsoluteGate(float dB) noexcept
{
    if (!std::isfinite(dB))
        return;
    const float gate = std::exp(dB / 4.3429f);
    AbsGate.store(gate, std::memory_order_relaxed);
    AbsGateAmp.store(std::sqrt(gate), std::memory_order_relaxed);
}

void TRealTimeTS107::SetRelativeGate(float r) noexcept
{
    if (!std::isfinite(r))
        return;
    RelGate2.store(r * r, std::memory_order_relaxed);
}

void TRealTimeTS107::SetSharpness(float sharpness) noexcept
{
    if (!std::isfinite(sharpness))
        return;
    std::lock_guard lock(SetterLock);
    Sharpness.store(sharpness, std::memory_order_relaxed);
    FindSharpness(Selectivity.load(std::memory_order_relaxed), sharpness);
}

// 0.059463 is the relative frequency step between neighbouring notes: the peak factor
// follows how much a neighbour's resonator still answers at this damping.
void TRealTimeTS107::FindSharpness(float s, float sharpness) noexcept
{
    if (!ValidSelectivity(s) || !std::isfinite(sharpness))
        return;
    const float ratio = 0.059463f / s;
    const float c = std::sqrt(ratio * ratio + 1.0f);
    const float q = 1.0f / c;
    const float b = (1.0f - q) * sharpness + q;
    SharpKoef.store(b * (b + b), std::memory_order_relaxed);
}

void TRealTimeTS107::SetSelectivity(float s) noexcept
{
    if (!ValidSelectivity(s))
        return;
    std::lock_guard lock(SetterLock);
    Selectivity.store(s, std::memory_order_relaxed);
    FindSharpness(s, Sharpness.load(std::memory_order_relaxed));
    PublishKoefsLocked(s, Deviation.load(std::memory_order_relaxed));
}

void TRealTimeTS107::SetFrequencyDeviation(float dev) noexcept
{
    if (!ValidDeviation(dev))
        return;
    std::lock_guard lock(SetterLock);
    Deviation.store(dev, std::memory_order_relaxed);
    PublishKoefsLocked(Selectivity.load(std::memory_order_relaxed), dev);
}

void TRealTimeTS107::SetSelectivityAndFrequencyDeviation(float s, float dev) noexcept
{
    if (!ValidSelectivity(s) || !ValidDeviation(dev))
        return;
    std::lock_guard lock(SetterLock);
    Selectivity.store(s, std::memory_order_relaxed);
    FindSharpness(s, Sharpness.load(std::memory_order_relaxed));
    Deviation.store(dev, std::memory_order_relaxed);
    PublishKoefsLocked(s, dev);
}

void TRealTimeTS107::FindKoefSet(float s, float dev) noexcept
{
    if (!ValidSelectivity(s) || !ValidDeviation(dev))
        return;
    std::lock_guard lock(SetterLock);
    PublishKoefsLocked(s, dev);
}

// Designs the set in the spare slot, which no other thread touches, then swaps it with the
// handed-over slot in one atomic exchange. The audio thread takes the handed-over set at
// the start of its next block (AdoptPendingKoefs); if it has not taken the previous one
// yet, that one simply becomes the next spare.
void TRealTimeTS107::PublishKoefsLocked(float s, float dev) noexcept
{
    Banks[SpareBank].Compute(Omega440, A440Index, InputNorm, DipKoef, s, dev);
    const unsigned previous = ReadyBank.exchange(static_cast<unsigned>(SpareBank) | kFreshKoefs,
                                                 std::memory_order_acq_rel);
    SpareBank = static_cast<int>(previous & ~kFreshKoefs);
}

void TRealTimeTS107::SetOption_AutoTune(bool on) noexcept
{
    std::lock_guard lock(SetterLock);
    // The request is stored before the option, so a frame that sees the option on also
    // sees the request and restarts the sums before using them.
    if (on && !AutoTune.load(std::memory_order_relaxed))
        TuneResetRequested.store(true, std::memory_order_release);
    AutoTune.store(on, std::memory_order_release);
}

void TRealTimeTS107::SetOption_Monophonic(bool on) noexcept
{
    std::lock_guard lock(SetterLock);
    if (on)
        MonoClearRequested.store(true, std::memory_order_release);
    Monophonic.store(on, std::memory_order_release);
}

void TRealTimeTS107::SetEqualizerKoeficient(int i, float k) noexcept
{
    if (i < 0 || i >= NotesCount || !std::isfinite(k))
        return;
    EqKoef[i].store(k, std::memory_order_relaxed);
    EqKoef2[i].store(k * k, std::memory_order_relaxed);
}

// Audio-thread state: call on the audio thread or while no audio runs.
void TRealTimeTS107::SetHarmonicsModel(int fundamental, int second, int third,
                                       int fourth) noexcept
{
    const float base = fundamental > 0 ? static_cast<float>(fundamental) : 1.0f;
    const float r2 = static_cast<float>(second > 0 ? second : 0) / base;
    const float r3 = static_cast<float>(third > 0 ? third : 0) / base;
    const float r4 = static_cast<float>(fourth > 0 ? fourth : 0) / base;
    const float q2 = r2 * r2, q3 = r3 * r3, q4 = r4 * r4;
    const float T4 = 1.0f + q2 * q2 + q3 * q3 + q4 * q4;
    const float T3 = 1.0f + q2 * q2 + q3 * q3;
    const float T2 = 1.0f + q2 * q2;

    THarmonicWeights& w = HarmonicWeights;
    w.Slope2 = 1.0f - r2;
    w.Slope3 = 1.0f - r3;
    w.Slope4 = 1.0f - r4;
    const float leastSlope
        = std::max(0.0f, std::min(std::min(1.0f, w.Slope2), std::min(w.Slope3, w.Slope4)));
    w.PureToneShare = leastSlope * leastSlope;

    w.R4_0 = 1.0f / T4;
    w.R4_12 = q2 / T4;
    w.R4_19 = q3 / T4;
    w.R4_24 = q4 / T4;
    w.N4_12 = q2 * (1.0f + q4) / T4;
    w.N4_19 = q3 / T4;
    w.N4_24 = q4 / T4;
    w.N4_7 = q2 * q3 / T4;
    w.N4_5 = q3 * q4 / T4;

    w.R3_0 = 1.0f / T3;
    w.R3_12 = q2 / T3;
    w.R3_19 = q3 / T3;
    w.N3_up12 = q2 / T3;
    w.N3_down12 = q2 * (1.0f + q4) / T3;
    w.N3_19 = q3 / T3;
    w.N3_24 = q4 / T3;
    w.N3_7 = q2 * q3 / T3;
    w.N3_5 = q3 * q4 / T3;

    w.R2_0 = 1.0f / T2;
    w.R2_12 = q2 / T2;
    w.N2_up12 = q2 / T2;
    w.N2_down12 = q2 * (1.0f + q4) / T2;
    w.N2_19 = q3 / T2;
    w.N2_24 = q4 / T2;
    w.N2_7 = q2 * q3 / T2;

    w.N1_12 = q2;
    w.N1_19 = q3;
    w.N1_24 = q4;
}
