#pragma once

class INoteDetector;

// Receives the detector's per-frame results. The note recorder is the implementation.
class INoteHandler {
public:
    // Binds the handler to a detector: it may keep the detector's published pointers
    // (NoteStates, NoteIntensities) and constants. Called once by the owner, before audio
    // runs.
    virtual void Init(INoteDetector* detector) = 0;

    // Called by the detector after every analysis frame, synchronously, on the thread that
    // feeds it audio (the audio thread), while the detector sits between frames: the
    // handler may read NoteStates and NoteIntensities without copying them. Must not
    // allocate, do I/O or wait longer than a block.
    virtual void OnFrameProcessed() = 0;

    virtual ~INoteHandler() = default;
};
