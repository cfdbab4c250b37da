#pragma once

// Stand-ins for the parts around the recorder: a detector whose note states the test sets by
// hand, a sink that logs every call it receives, and a host that logs the events it is sent.
// None of them allocates after construction, so tests can count allocations around frames.

#include "engine/INoteDetector.h"
#include "routing/IHostMidiSink.h"
#include "routing/TNoteOut.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace tavi::test {

// A detector of 84 notes at 44,100 Hz (A4 at index 45) that decides nothing: the test sets
// NoteStates, and OnDataReceived only counts samples and calls the frame handler at every
// frame end, as the real detector does. Reset() drops the partial frame, as the real one does.
class TFakeDetector : public INoteDetector {
public:
    explicit TFakeDetector(int sampleRate = 44100, int notes = 84, int a440Index = 45);

    void OnDataReceived(void* data, unsigned long byteCount) noexcept override;
    void Reset() noexcept override;
    float GetLatencyMlscForNote(int note) const noexcept override;
    float GetGeneralLatencyMlsc() const noexcept override { return 0.0f; }

    // Feeds `samples` samples (their values do not matter).
    void Feed(long samples) noexcept;
    // Runs exactly one frame handler call, as at the end of a frame.
    void Frame() noexcept;

    bool states[128] = {};
    float levels[128] = {};
    float latencyMlsc[128] = {};
    int frameCountdown;
};

// One call a sink received.
struct TSinkCall {
    enum Kind { On, Off, Message, Stopped } kind;
    int note; // detector note for On/Off
    unsigned long word; // the word the recorder had prepared (On/Off) or the message
};

// A sink that records what the recorder asks of it. Destroy() counts into `destroyed`.
class TLoggingSink : public TmtNoteOut {
public:
    explicit TLoggingSink(int* destroyed = nullptr);

    void NoteOn(int note) noexcept override;
    void NoteOff(int note) noexcept override;
    void Stop() noexcept override;
    void processMidiMessage(unsigned long word) noexcept override;
    void Destroy() noexcept override;

    std::vector<TSinkCall> calls;

private:
    int* destroyed;
};

// One event a host received.
struct THostEvent {
    unsigned long word;
    std::int32_t deltaFrames;
    std::int64_t blockStart; // samples processed before the block when it was sent
};

// The effect side of the host output: the test advances samplesProcessed as the effect would.
class TFakeHost : public IHostMidiSink {
public:
    TFakeHost();
    std::int64_t getSamplesProcessed() const noexcept override { return samplesProcessed; }
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept override;

    std::atomic<std::int64_t> samplesProcessed { 0 };
    std::atomic<int> sent { 0 };
    std::vector<THostEvent> events; // only filled by single-threaded tests
    bool keep = true;
};

} // namespace tavi::test
