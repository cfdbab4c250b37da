#pragma once

#include "engine/INoteDetector.h"
#include "engine/INoteHandler.h"
#include "engine/ResonatorKernels.h"
#include "engine/TAutoArray.h"
#include "engine/TResonatorKoefs.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// How the per-sample work over the notes is laid out in memory.
enum class TDetectorLayout {
    Vectorised, // flat rows of all notes' weights per sample position; one vector kernel per block
    Reference,  // per-note nested tables, one scalar loop over notes per sample
};

// The weights of the harmonic unmixing (see SetHarmonicsModel): the bound slopes 1 - r and,
// per region of the bank, the right-hand-side weights (R) and neighbour weights (N).
struct THarmonicWeights {
    float Slope2 = 0, Slope3 = 0, Slope4 = 0;
    // The share of its energy a tone without harmonics keeps through the unmixing: its bound
    // is its amplitude times the least slope, squared (1/16 with the default model).
    float PureToneShare = 0;
    float R4_0 = 0, R4_12 = 0, R4_19 = 0, R4_24 = 0;
    float N4_12 = 0, N4_19 = 0, N4_24 = 0, N4_7 = 0, N4_5 = 0;
    float R3_0 = 0, R3_12 = 0, R3_19 = 0;
    float N3_up12 = 0, N3_down12 = 0, N3_19 = 0, N3_24 = 0, N3_7 = 0, N3_5 = 0;
    float R2_0 = 0, R2_12 = 0;
    float N2_up12 = 0, N2_down12 = 0, N2_19 = 0, N2_24 = 0, N2_7 = 0;
    float N1_12 = 0, N1_19 = 0, N1_24 = 0;
};

// The note detector: a bank of damped resonators, one per semitone, fed with signed 16-bit
// mono samples. Per sample every note's resonator input goes into two integer accumulators;
// once per block of Decimation samples (sample rate / 4000) the resonators advance; once
// per frame of FrameLength samples (10 ms) the detector finds spectral peaks, unmixes
// harmonics from fundamentals, gates the result and decides which notes sound (a note needs
// a peak in three frames running to start and ends after three frames without one), then
// calls its FrameHandler.
//
// Threads:
//  - OnDataReceived, ProcessSample and the frame handler run on the audio thread.
//  - The setters may run on any other thread while audio runs (they serialise among
//    themselves with a lock the audio thread never takes). Plain values are atomics read
//    by the next frame. Coefficient sets (selectivity, deviation) are computed aside into
//    a spare set and handed over lock-free: the audio thread adopts the newest one at the
//    start of its next block. The audio thread never waits.
//  - Reset, ResetResonators and SetHarmonicsModel change audio-thread state: call them on
//    the audio thread or while no OnDataReceived call runs (e.g. while suspended); from a
//    thread that may run beside the audio thread, use RequestReset instead.
//  - The public state arrays (Energy, Intensity, NoteOn, ...) belong to the audio thread;
//    other threads read levels with CopyLevels.
class TRealTimeTS107 : public INoteDetector {
public:
    // Builds a detector for input at sampleRate Hz with at least 49 notes; bank note
    // a440Index sounds at 440 Hz. Rates below 4,000 Hz are raised to 4,000 Hz (the
    // slowest rate with a whole block per 4,000th of a second). All allocation happens here.
    TRealTimeTS107(int sampleRate, int a440Index, int notesCount,
                   TDetectorLayout layout = TDetectorLayout::Vectorised,
                   TKernelIsa isa = BestKernelIsa());
    ~TRealTimeTS107() override = default;

    TRealTimeTS107(const TRealTimeTS107&) = delete;
    TRealTimeTS107& operator=(const TRealTimeTS107&) = delete;

    // --- Audio thread -------------------------------------------------------------------
    // byteCount / 2 signed 16-bit samples in native byte order (a trailing odd byte is
    // ignored; `data` need not be aligned). Denormals are flushed to zero during the call.
    void OnDataReceived(void* data, unsigned long byteCount) noexcept override;
    // One sample; values beyond the 16-bit range are clamped to it.
    void ProcessSample(long sample) noexcept;
    // The frame step that every FrameLength-th sample runs: decides the notes from the
    // current Energy and calls the frame handler. Public so tests can drive it directly.
    void ProcessFrame() noexcept { RunFrame(); }

    // --- Audio thread, or any thread while no audio runs ---------------------------------
    void Reset() noexcept override;
    void ResetResonators() noexcept;
    void SetHarmonicsModel(int fundamental, int second, int third, int fourth) noexcept;
    const TResonatorKoefs& ActiveKoefs() const noexcept { return Banks[ActiveBank]; }
    // Rebuilds the detector for input at a new rate (raised to 4,000 Hz like the
    // constructor's), keeping every setting, and forgets all sound heard (Reset). Allocates:
    // call it while no OnDataReceived call runs and not on the audio thread. Waits for a
    // setter in progress.
    void SetSampleRate(int sampleRate);

    // --- Any thread ----------------------------------------------------------------------
    float GetLatencyMlscForNote(int note) const noexcept override;
    float GetGeneralLatencyMlsc() const noexcept override;

    // Copies the intensities and states of the last completed frame (up to `count` notes).
    void CopyLevels(float* intensities, bool* states, int count) const noexcept;

    // Setters. Arguments that would make the detector meaningless are ignored: a
    // non-finite value, a selectivity outside (0, 1], a deviation beyond +-100 semitones,
    // an equalizer index outside the bank. Not for the audio thread (they may wait for
    // each other while one designs a coefficient set).
    void SetAbsoluteGate(float dB) noexcept;
    void SetRelativeGate(float r) noexcept;
    void SetSharpness(float sharpness) noexcept;
    void FindSharpness(float s, float sharpness) noexcept;
    void SetSelectivity(float s) noexcept;
    void SetFrequencyDeviation(float dev) noexcept;
    void SetSelectivityAndFrequencyDeviation(float s, float dev) noexcept;
    // Designs a coefficient set for (s, dev) aside and hands it to the audio thread.
    void FindKoefSet(float s, float dev) noexcept;
    void SetOption_AutoTune(bool on) noexcept;
    void SetOption_Monophonic(bool on) noexcept;
    void SetOption_Equalizer(bool on) noexcept { Equalizer.store(on, std::memory_order_relaxed); }
    void SetEqualizerKoeficient(int i, float k) noexcept;
    // Asks the audio thread to restart the auto-tune sums at its next frame.
    void ResetTuning() noexcept;
    // Asks for a Reset() at the start of the next OnDataReceived or ProcessSample call: the
    // form of Reset for a thread that may run while audio runs.
    void RequestReset() noexcept { ResetRequested.store(true, std::memory_order_release); }

    // --- Audio thread: frame step helper -------------------------------------------------
    void SpectrumAmplitudeMulEqualizer() noexcept;

    // Constants of the bank, set by the constructor.
    const TDetectorLayout Layout;
    const TKernelIsa KernelIsa;
    int PaddedCount = 0;   // NotesCount rounded up for the vector kernels
    int Decimation = 0;    // samples per block
    float EnergyLeak = 0;  // decay of Energy per block
    float TuneLeak = 0;    // decay of the auto-tune sums per frame
    float TuneNorm = 0;    // 1 / (1 - TuneLeak)
    float DipKoef = 0;     // scale of DipThreshold
    double Omega440 = 0;   // 440 Hz in radians per sample
    double InputNorm = 0;  // input scale inside the resonators
    THarmonicWeights HarmonicWeights;

    // Settings: written by the setters, read by the audio thread.
    std::atomic<bool> AutoTune{true};
    std::atomic<bool> Equalizer{false};
    std::atomic<bool> Monophonic{false};
    std::atomic<float> Sharpness{0.5f};
    std::atomic<float> SharpKoef{0.0f};
    std::atomic<float> RelGate2{0.04f};
    std::atomic<float> Selectivity{0.02f};
    std::atomic<float> Deviation{0.0f};
    std::atomic<float> AbsGateAmp{0.0f};
    std::atomic<float> AbsGate{0.0f};
    TAutoArray<std::atomic<float>> EqKoef, EqKoef2;

    // Audio-thread state (padded arrays have PaddedCount elements, the others NotesCount).
    TAutoArray<float> StateX, StateY, Energy;     // padded
    TAutoArray<std::uint32_t> AccRe, AccIm;       // padded; sums wrap modulo 2^32
    TAutoArray<bool> Rising, Peak2, Peak1, Peak0, NoteOn;
    TAutoArray<float> MonoHist2, MonoHist1;
    TAutoArray<float> Amplitude, EqAmplitude, Intensity, UpperBound, HarmonicRhs;
    float TuneLeft = 0, TuneCenter = 0, TuneRight = 0;
    float FrameThreshold = 0;
    int DecimCountdown = 0;
    int FrameCountdown = 0;

private:
    void ConfigureRate(int rate);
    void StepReference(std::int32_t x) noexcept;
    void RunVectorised(const std::int16_t* samples, int count) noexcept;
    void AdoptPendingKoefs() noexcept;
    void FlushPartialBlock() noexcept;
    void RetuneOnAudioThread(float dev) noexcept;
    void ApplyTuningReset() noexcept;
    void RunFrame() noexcept;
    void FindPeaks(float sharpKoef) noexcept;
    void AutoTuneStep() noexcept;
    void UnmixHarmonics() noexcept;
    void DecideNotes() noexcept;
    float LoudestPeakIntensity() const noexcept;
    float GateThreshold(float M, float loudestPeak) const noexcept;
    void MonophonicReduction() noexcept;
    void PublishLevels() noexcept;
    TResonatorState ResonatorState() noexcept;
    void PublishKoefsLocked(float s, float dev) noexcept;

    // Three coefficient sets: the audio thread's, the latest handed over, and the setters'
    // spare. ReadyBank holds the index of the handed-over set plus kFreshKoefs while the
    // audio thread has not taken it yet.
    static constexpr unsigned kFreshKoefs = 4;
    TResonatorKoefs Banks[3];
    int ActiveBank = 0;                 // audio thread
    int SpareBank = 2;                  // setters, under SetterLock
    std::atomic<unsigned> ReadyBank{1};
    std::mutex SetterLock;

    std::atomic<bool> TuneResetRequested{false};
    std::atomic<bool> ResetRequested{false};
    void ApplyRequestedReset() noexcept;
    std::atomic<bool> MonoClearRequested{false};

    TBlockKernel Kernel = nullptr;
    TAutoArray<std::int16_t> BlockSamples; // the current block's samples (vectorised layout)
    int BlockFill = 0;                      // samples of the block received so far
    int BlockFlushed = 0;                   // of those, already in AccRe/AccIm
    TAutoArray<std::uint32_t> SamplePairs;  // scratch of the kernels

    // The unmixing's working copy of the intensities with kUnmixMargin zeros on each side.
    static constexpr int kUnmixMargin = 24;
    TAutoArray<float> UnmixWork;
    TAutoArray<float> UnmixBase; // per sweep: right-hand side less the upper neighbours

    TAutoArray<std::atomic<float>> PublishedIntensity;
    TAutoArray<std::atomic<bool>> PublishedState;
};
