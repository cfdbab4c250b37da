#include "engine/TRealTimeTS107.h"

#include "engine/DetectorClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int kMinSampleRate = 4000; // one block per 4,000th of a second needs a whole sample
constexpr int kVectorGroup = 16;     // PaddedCount is a multiple of the kernels' note group

// Flushes denormals to zero for the duration of a block of work. A decaying resonator
// otherwise spends its last seconds in denormal arithmetic, which is many times slower,
// and both layouts see the same flushed values, so they still agree to the bit.
class TDenormalGuard {
public:
#if defined(__SSE__)
    TDenormalGuard() noexcept : Saved(_mm_getcsr()) { _mm_setcsr(Saved | 0x8040u); }
    ~TDenormalGuard() { _mm_setcsr(Saved); }

private:
    unsigned Saved;
#endif
};

} // namespace

TRealTimeTS107::TRealTimeTS107(int sampleRate, int a440Index, int notesCount,
                               TDetectorLayout layout, TKernelIsa isa)
    : Layout(layout), KernelIsa(KernelIsaSupported(isa) ? isa : TKernelIsa::Baseline)
{
    FrameHandler = nullptr;
    const int rate = std::max(sampleRate, kMinSampleRate);
    const int n = std::max(notesCount, 49);
    const auto notes = static_cast<std::size_t>(n);
    PaddedCount = (n + kVectorGroup - 1) / kVectorGroup * kVectorGroup;
    const auto padded = static_cast<std::size_t>(PaddedCount);

    for (auto* a : {&StateX, &StateY, &Energy})
        a->Resize(padded);
    AccRe.Resize(padded);
    AccIm.Resize(padded);
    for (auto* a : {&Rising, &Peak2, &Peak1, &Peak0, &NoteOn})
        a->Resize(notes);
    for (auto* a : {&MonoHist2, &MonoHist1, &Amplitude, &EqAmplitude, &Intensity, &UpperBound,
                    &HarmonicRhs})
        a->Resize(notes);
    EqKoef.Resize(notes);
    UnmixWork.Resize(notes + 2 * kUnmixMargin);
    UnmixBase.Resize(notes);
    EqKoef2.Resize(notes);
    PublishedIntensity.Resize(notes);
    PublishedState.Resize(notes);

    A440Index = a440Index;
    NotesCount = n;
    NoteStates = NoteOn.Data();
    NoteIntensities = Intensity.Data();
    AutoTune = true;
    Equalizer = false;
    Monophonic = false;
    for (std::size_t i = 0; i < notes; ++i) {
        EqKoef[i].store(1.0f, std::memory_order_relaxed);
        EqKoef2[i].store(1.0f, std::memory_order_relaxed);
    }
    ConfigureRate(rate);

    Selectivity = 0.02f;
    Deviation = 0.0f;
    Sharpness = 0.5f;
    Banks[ActiveBank].Compute(Omega440, A440Index, InputNorm, DipKoef, 0.02f, 0.0f);
    FindSharpness(Selectivity, Sharpness);
    SetHarmonicsModel(1000, 750, 500, 250);
    SetAbsoluteGate(-1000.0f);
    RelGate2 = 0.04f;
    ResetResonators();
    ApplyTuningReset();
    Kernel = BlockKernelFor(KernelIsa);
}

// Everything that follows from the input's rate: frame and block lengths, the leaks and
// scales, and the coefficient sets and block buffers, which are sized by the block length.
void TRealTimeTS107::ConfigureRate(int rate)
{
    SampleRate = rate;
    FrameLength = rate / kFramesPerSecond;
    Decimation = rate / 4000;

    Omega440 = 2764.601535159024 / rate;
    const float frameSeconds = static_cast<float>(FrameLength) / static_cast<float>(rate);
    TuneLeak = 0.2f / (frameSeconds + 0.2f);
    TuneNorm = 1.0f / (1.0f - TuneLeak);
    const float blockSeconds = static_cast<float>(Decimation) / static_cast<float>(rate);
    EnergyLeak = 0.01f / (blockSeconds + 0.01f);
    InputNorm = std::sqrt(1.0 - static_cast<double>(EnergyLeak)) / 16383.0;
    DipKoef = static_cast<float>(FrameLength) * (static_cast<float>(FrameLength) * 0.00013911663f)
        * static_cast<float>(Omega440);

    for (auto& bank : Banks)
        bank.Allocate(NotesCount, PaddedCount, Decimation);
    BlockSamples.Resize(static_cast<std::size_t>(Decimation));
    SamplePairs.Resize(static_cast<std::size_t>(Decimation / 2 + 1));
}

void TRealTimeTS107::SetSampleRate(int sampleRate)
{
    const int rate = std::max(sampleRate, kMinSampleRate);
    std::lock_guard lock(SetterLock);
    ConfigureRate(rate);
    // Every set was sized for the old rate: none handed over before may be taken now.
    ReadyBank.store(
        ReadyBank.load(std::memory_order_relaxed) & ~kFreshKoefs, std::memory_order_relaxed);
    const float s = Selectivity.load(std::memory_order_relaxed);
    Banks[ActiveBank].Compute(
        Omega440, A440Index, InputNorm, DipKoef, s, Deviation.load(std::memory_order_relaxed));
    ResetRequested.store(false, std::memory_order_relaxed);
    Reset();
}

// ---- Audio path ------------------------------------------------------------------------

void TRealTimeTS107::OnDataReceived(void* data, unsigned long byteCount) noexcept
{
    if (data == nullptr)
        return;
    TDenormalGuard guard;
    ApplyRequestedReset();
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned long remaining = byteCount / 2;
    // The host's buffer may be unaligned: copy it in pieces into aligned storage.
    std::int16_t piece[256];
    while (remaining > 0) {
        const int count = static_cast<int>(std::min<unsigned long>(remaining, 256));
        std::memcpy(piece, bytes, static_cast<std::size_t>(count) * 2);
        bytes += static_cast<std::size_t>(count) * 2;
        remaining -= static_cast<unsigned long>(count);
        if (Layout == TDetectorLayout::Reference) {
            for (int s = 0; s < count; ++s)
                StepReference(piece[s]);
        } else {
            RunVectorised(piece, count);
        }
    }
}

void TRealTimeTS107::ProcessSample(long sample) noexcept
{
    ApplyRequestedReset();
    const auto x = static_cast<std::int16_t>(std::clamp<long>(sample, -32768, 32767));
    if (Layout == TDetectorLayout::Reference)
        StepReference(x);
    else
        RunVectorised(&x, 1);
}

// The straightforward form: per sample, one loop over the notes reading each note's own
// weight table.
void TRealTimeTS107::StepReference(std::int32_t x) noexcept
{
    if (DecimCountdown == Decimation)
        AdoptPendingKoefs();
    const TResonatorKoefs& k = Banks[ActiveBank];
    const auto ux = static_cast<std::uint32_t>(x);
    if (--DecimCountdown == 0) {
        for (int i = 0; i < NotesCount; ++i) {
            const auto R = static_cast<std::int32_t>(AccRe[i] + ux * k.ReScale[i]);
            const auto I = static_cast<std::int32_t>(AccIm[i]);
            AdvanceResonator(k, i, R, I, EnergyLeak, StateX[i], StateY[i], Energy[i]);
            AccRe[i] = 0;
            AccIm[i] = 0;
        }
        DecimCountdown = Decimation;
    } else {
        const int n = DecimCountdown;
        for (int i = 0; i < NotesCount; ++i) {
            AccRe[i] += ux * static_cast<std::uint32_t>(k.CosCoef[i][n - 1]);
            AccIm[i] += ux * static_cast<std::uint32_t>(k.SinCoef[i][n - 1]);
        }
    }
    if (--FrameCountdown == 0) {
        RunFrame();
        FrameCountdown = FrameLength;
    }
}

// The fast form: samples are collected until their block ends, then one vector kernel
// runs the whole block for all notes. Samples are taken in runs up to the next block or
// frame end, whichever comes first (the block step before the frame step when both end
// on the same sample, as in the reference form).
void TRealTimeTS107::RunVectorised(const std::int16_t* samples, int count) noexcept
{
    while (count > 0) {
        if (BlockFill == 0)
            AdoptPendingKoefs();
        const int run = std::min(count, std::min(DecimCountdown, FrameCountdown));
        std::memcpy(BlockSamples.Data() + BlockFill, samples, static_cast<std::size_t>(run) * 2);
        BlockFill += run;
        DecimCountdown -= run;
        FrameCountdown -= run;
        samples += run;
        count -= run;
        if (DecimCountdown == 0) {
            Kernel(Banks[ActiveBank], BlockSamples.Data(), BlockFlushed, EnergyLeak,
                   ResonatorState());
            BlockFill = 0;
            BlockFlushed = 0;
            DecimCountdown = Decimation;
        }
        if (FrameCountdown == 0) {
            RunFrame();
            FrameCountdown = FrameLength;
        }
    }
}

TResonatorState TRealTimeTS107::ResonatorState() noexcept
{
    return {AccRe.Data(), AccIm.Data(), StateX.Data(), StateY.Data(), Energy.Data(),
            SamplePairs.Data()};
}

// Adds the samples of the unfinished block that are not yet in the accumulators, with the
// weights in force, as the reference form has already done sample by sample. Needed before
// the weights change in the middle of a block.
void TRealTimeTS107::FlushPartialBlock() noexcept
{
    if (Layout == TDetectorLayout::Reference)
        return;
    const TResonatorKoefs& k = Banks[ActiveBank];
    for (int j = BlockFlushed; j < BlockFill; ++j) {
        const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(BlockSamples[j]));
        const std::size_t row = static_cast<std::size_t>(j) * PaddedCount;
        for (int i = 0; i < NotesCount; ++i) {
            AccRe[i] += x * k.CosRows[row + i];
            AccIm[i] += x * k.SinRows[row + i];
        }
    }
    BlockFlushed = BlockFill;
}

void TRealTimeTS107::AdoptPendingKoefs() noexcept
{
    if ((ReadyBank.load(std::memory_order_relaxed) & kFreshKoefs) == 0)
        return;
    const unsigned ready = ReadyBank.exchange(static_cast<unsigned>(ActiveBank),
                                              std::memory_order_acq_rel);
    ActiveBank = static_cast<int>(ready & ~kFreshKoefs);
}

void TRealTimeTS107::RetuneOnAudioThread(float dev) noexcept
{
    FlushPartialBlock();
    AdoptPendingKoefs(); // a newer set from a setter would otherwise undo this retuning
    Banks[ActiveBank].Compute(Omega440, A440Index, InputNorm, DipKoef,
                              Selectivity.load(std::memory_order_relaxed), dev);
    Deviation.store(dev, std::memory_order_relaxed);
}

// ---- Reset -----------------------------------------------------------------------------

void TRealTimeTS107::Reset() noexcept
{
    ResetResonators();
    TuneResetRequested.store(false, std::memory_order_relaxed);
    ApplyTuningReset();
}

void TRealTimeTS107::ApplyRequestedReset() noexcept
{
    if (ResetRequested.load(std::memory_order_relaxed) &&
        ResetRequested.exchange(false, std::memory_order_acq_rel))
        Reset();
}

void TRealTimeTS107::ResetResonators() noexcept
{
    FrameCountdown = FrameLength;
    DecimCountdown = Decimation;
    BlockFill = 0;
    BlockFlushed = 0;
    for (int i = 0; i < PaddedCount; ++i) {
        StateX[i] = StateY[i] = Energy[i] = 0.0f;
        AccRe[i] = AccIm[i] = 0;
    }
    for (int i = 0; i < NotesCount; ++i) {
        Amplitude[i] = EqAmplitude[i] = Intensity[i] = 0.0f;
        MonoHist1[i] = MonoHist2[i] = 0.0f;
        NoteOn[i] = Peak0[i] = Peak1[i] = Peak2[i] = false;
    }
    PublishLevels();
}

void TRealTimeTS107::ApplyTuningReset() noexcept
{
    TuneCenter = TuneNorm;
    TuneLeft = TuneRight = TuneNorm * 0.5f * SharpKoef.load(std::memory_order_relaxed);
}

void TRealTimeTS107::ResetTuning() noexcept
{
    TuneResetRequested.store(true, std::memory_order_release);
}

// ---- Latency and levels ------------------------------------------------------------------

float TRealTimeTS107::GetGeneralLatencyMlsc() const noexcept
{
    return static_cast<float>(FrameLength) * 1000.0f / static_cast<float>(SampleRate) * 3.0f +
           10.0f;
}

float TRealTimeTS107::GetLatencyMlscForNote(int note) const noexcept
{
    const auto below = static_cast<float>(static_cast<double>(NotesCount) - note - 1.0);
    return 1.11565f / static_cast<float>(NotesCount) * below /
               Selectivity.load(std::memory_order_relaxed) +
           GetGeneralLatencyMlsc();
}

void TRealTimeTS107::PublishLevels() noexcept
{
    for (int i = 0; i < NotesCount; ++i) {
        PublishedIntensity[i].store(Intensity[i], std::memory_order_relaxed);
        PublishedState[i].store(NoteOn[i], std::memory_order_relaxed);
    }
}

void TRealTimeTS107::CopyLevels(float* intensities, bool* states, int count) const noexcept
{
    const int n = std::min(count, NotesCount);
    for (int i = 0; i < n; ++i) {
        if (intensities != nullptr)
            intensities[i] = PublishedIntensity[i].load(std::memory_order_relaxed);
        if (states != nullptr)
            states[i] = PublishedState[i].load(std::memory_order_relaxed);
    }
}
