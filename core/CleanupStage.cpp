#include "core/CleanupStage.h"

#include "engine/TRealTimeTS107.h"
#include "routing/TNoteRecorder.h"

#include <algorithm>
#include <vector>

void TCleanupStage::bind(TRealTimeTS107& detector, TNoteRecorder& noteRecorder)
{
    source = &detector;
    recorder = &noteRecorder;
    detector.FrameHandler = this;
    Init(&detector);
    noteRecorder.Init(this);
}

void TCleanupStage::Init(INoteDetector* detector)
{
    if (!detector)
        return;
    NotesCount = detector->NotesCount;
    SampleRate = detector->SampleRate;
    FrameLength = detector->FrameLength;
    A440Index = detector->A440Index;
    const auto n = static_cast<std::size_t>(std::max(NotesCount, 0));
    stateOut.reset(new bool[n]());
    intensityOut.reset(new float[n]());
    energyOut.reset(new float[n]());
    velocityOut.reset(new unsigned char[n]());
    advanceOut.reset(new std::int32_t[n]());
    NoteStates = stateOut.get();
    NoteIntensities = intensityOut.get();
    NoteVelocities = velocityOut.get();
    NoteAdvances = advanceOut.get();

    // The detector's latency of each note in samples, as the outputs date its notes.
    std::vector<std::int32_t> latency(n);
    for (std::size_t i = 0; i < n; ++i)
        latency[i] = static_cast<std::int32_t>(detector->GetLatencyMlscForNote(static_cast<int>(i))
            * 0.001f * static_cast<float>(SampleRate));
    // The first key of the bank: MIDI 69 at the 440 Hz note.
    cleanup.prepare(NotesCount, 69 - A440Index, FrameLength, SampleRate, latency.data());
    cleaning = false;
    latencySamples = 0;
    rulesChanged = true;
    applyRequest();
}

void TCleanupStage::request(bool on, int lookAheadFrames) noexcept
{
    requestedLookAhead.store(
        std::clamp(lookAheadFrames, 0, StreamingCleanup::kMaxLookAhead), std::memory_order_relaxed);
    requestedOn.store(on, std::memory_order_relaxed);
}

void TCleanupStage::setRules(const CleanupSettings& newRules) noexcept
{
    rules = newRules;
    rulesChanged.store(true, std::memory_order_release);
}

void TCleanupStage::applyRequest() noexcept
{
    const bool on = requestedOn.load(std::memory_order_relaxed);
    const int lookAhead = requestedLookAhead.load(std::memory_order_relaxed);
    const bool newRules = rulesChanged.load(std::memory_order_acquire);
    if (on == isCleaning() && (!on || lookAhead == cleanup.lookAhead()) && !newRules)
        return;
    flush();
    rulesChanged.store(false, std::memory_order_relaxed);
    cleanup.configure(rules, lookAhead);
    cleaning.store(on, std::memory_order_relaxed);
    latencySamples.store(on ? lookAhead * FrameLength : 0, std::memory_order_relaxed);
}

void TCleanupStage::flush() noexcept
{
    if (isCleaning() && recorder) {
        while (cleanup.flushOne()) {
            publishCleaned();
            recorder->OnFrameProcessed();
        }
    }
    cleanup.reset();
}

void TCleanupStage::OnFrameProcessed() noexcept
{
    if (!source || !recorder)
        return;
    if (!isCleaning()) {
        publishRaw();
        recorder->OnFrameProcessed();
        return;
    }
    if (cleanup.push(source->NoteStates, source->NoteIntensities, source->Energy.Data())) {
        publishCleaned();
        recorder->OnFrameProcessed();
    }
}

void TCleanupStage::publishRaw() noexcept
{
    const int n = NotesCount;
    std::copy(source->NoteStates, source->NoteStates + n, stateOut.get());
    std::copy(source->NoteIntensities, source->NoteIntensities + n, intensityOut.get());
    std::copy(source->Energy.Data(), source->Energy.Data() + n, energyOut.get());
    std::fill(velocityOut.get(), velocityOut.get() + n, 0);
    std::fill(advanceOut.get(), advanceOut.get() + n, 0);
}

void TCleanupStage::publishCleaned() noexcept
{
    const int n = NotesCount;
    std::copy(cleanup.states(), cleanup.states() + n, stateOut.get());
    std::copy(cleanup.intensities(), cleanup.intensities() + n, intensityOut.get());
    std::copy(cleanup.energies(), cleanup.energies() + n, energyOut.get());
    std::copy(cleanup.velocities(), cleanup.velocities() + n, velocityOut.get());
    std::copy(cleanup.advances(), cleanup.advances() + n, advanceOut.get());
}

void TCleanupStage::OnDataReceived(void* data, unsigned long byteCount) noexcept
{
    if (source)
        source->OnDataReceived(data, byteCount);
}

void TCleanupStage::Reset() noexcept
{
    cleanup.reset();
}

float TCleanupStage::GetLatencyMlscForNote(int note) const noexcept
{
    // Cleaned notes are dated to their own frame: the look-ahead is all their delay.
    return source && !isCleaning() ? source->GetLatencyMlscForNote(note) : 0.0f;
}

float TCleanupStage::GetGeneralLatencyMlsc() const noexcept
{
    return source ? source->GetGeneralLatencyMlsc() : 0.0f;
}
