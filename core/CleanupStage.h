#pragma once

#include "cleanup/StreamingCleanup.h"
#include "engine/INoteDetector.h"
#include "engine/INoteHandler.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TNoteRecorder;
class TRealTimeTS107;

// Sits between the detector and the note recorder: the detector's frame handler, and the
// detector the recorder (and so every output: the host, the MIDI device, the recording) reads.
//
// With the clean-up off it hands each frame on as the detector decided it, with the detector's
// latencies: the outputs get exactly the detector's notes. With it on, the frames pass through
// the streaming clean-up and reach the recorder `lookAhead` frames later, describing the audio
// of their own input frame: their notes carry no latency of their own (GetLatencyMlscForNote
// answers 0), the whole delay is the look-ahead, which the effect reports to the host and by
// which it delays its audio. Notes that start in a frame come with their velocity, and, when the
// look-ahead was too short to send them where they started, with how much earlier that was.
//
// A change of the clean-up's switch, look-ahead or rules is asked for from any thread and
// applied by the audio thread at the start of the next block (applyRequest): the frames still
// pending go out first (flush), so no note is lost or sent twice.
class TCleanupStage : public INoteDetector, public INoteHandler {
public:
    TCleanupStage() = default;
    TCleanupStage(const TCleanupStage&) = delete;
    TCleanupStage& operator=(const TCleanupStage&) = delete;

    // Binds the stage to the detector it follows and the recorder it feeds, takes the
    // detector's constants and prepares the clean-up for its rate. Not on the audio thread, not
    // while audio runs.
    void bind(TRealTimeTS107& detector, TNoteRecorder& recorder);

    // Asks for the clean-up on or off, with a look-ahead in frames. Any thread.
    void request(bool on, int lookAheadFrames) noexcept;
    // The rules' settings. Not while audio runs (a host sets them before it streams).
    void setRules(const CleanupSettings& rules) noexcept;
    // Applies what was asked for, flushing first when it changes anything. Audio thread, at the
    // start of a block, or any thread while audio does not run.
    void applyRequest() noexcept;
    // Hands every pending frame to the recorder and starts the clean-up afresh. Audio thread, or
    // any thread while audio does not run (suspend).
    void flush() noexcept;

    // The latency of the notes the recorder gets, beyond their own: the look-ahead in samples
    // while the clean-up is on. Any thread.
    std::int32_t appliedLatency() const noexcept
    {
        return latencySamples.load(std::memory_order_relaxed);
    }
    bool isCleaning() const noexcept { return cleaning.load(std::memory_order_relaxed); }
    // Whether the detector should hear the music at a steady level (the clean-up on and its
    // rules asking for it). Audio thread.
    bool wantsSteadyLevel() const noexcept { return isCleaning() && cleanup.settingsInForce().steadyLevel; }
    // The resonators' energies of the frame the recorder sees.
    const float* energies() const noexcept { return energyOut.get(); }

    // INoteHandler: the detector's frames. Audio thread.
    void Init(INoteDetector* detector) override;
    void OnFrameProcessed() noexcept override;

    // INoteDetector, as the recorder reads it.
    void OnDataReceived(void* data, unsigned long byteCount) noexcept override;
    void Reset() noexcept override;
    float GetLatencyMlscForNote(int note) const noexcept override;
    float GetGeneralLatencyMlsc() const noexcept override;

private:
    void publishRaw() noexcept;
    void publishCleaned() noexcept;

    TRealTimeTS107* source = nullptr;
    TNoteRecorder* recorder = nullptr;
    StreamingCleanup cleanup;
    std::unique_ptr<bool[]> stateOut;
    std::unique_ptr<float[]> intensityOut;
    std::unique_ptr<float[]> energyOut;
    std::unique_ptr<unsigned char[]> velocityOut;
    std::unique_ptr<std::int32_t[]> advanceOut;

    std::atomic<bool> requestedOn { false };
    std::atomic<int> requestedLookAhead { 0 };
    std::atomic<bool> rulesChanged { false };
    CleanupSettings rules;
    std::atomic<bool> cleaning { false };
    std::atomic<std::int32_t> latencySamples { 0 };
};
