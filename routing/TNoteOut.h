#pragma once

class TNoteRecorder;

// An output sink ("listener") of the note recorder. Once per analysis frame the recorder
// calls process(); the sink compares the detector's note states with the recorder's states of
// the previous frame and turns every change into NoteOn(note) or NoteOff(note), where note is
// a detector note index into the recorder's tables (midiMsgItems, prevState, ...).
//
// A sink is closed after construction. Open() makes it emit notes (starting those that sound
// at that moment), Stop() ends its sounding notes, Close() stops it and makes it silent.
// The recorder owns every sink attached to it and destroys it with Destroy().
//
// Threads: process(), AutoStart() and Stop() run inside the recorder's lock (the audio thread
// for frames; a resetting thread for Stop). Derive from TmtNoteOut, whose Open() and Close()
// take that lock, so that they never interleave with a frame.
class TNoteOut {
public:
    TNoteOut() = default;
    TNoteOut(const TNoteOut&) = delete;
    TNoteOut& operator=(const TNoteOut&) = delete;

    // Starts or ends detector note `note`. Inside the recorder's lock.
    virtual void NoteOn(int note) noexcept = 0;
    virtual void NoteOff(int note) noexcept = 0;

    // Called by the recorder when the sink is attached (with itself) or detached (with null).
    virtual void SetNoteRecorder(TNoteRecorder* r) noexcept { recorder = r; }

    // Deletes the sink. The recorder calls it for every sink still attached when it dies.
    virtual void Destroy() noexcept { delete this; }

    // Autostart hook, called inside a frame when the first note of a performance sounds.
    virtual void AutoStart() noexcept { }

    // Starts emitting: sends NoteOn for every note that sounds at the end of the last frame
    // (if attached to an active recorder and not yet open).
    virtual void Open() noexcept;

    // Ends the sounding notes and stops emitting.
    virtual void Close() noexcept;

    // Ends the notes that sounded at the end of the last frame, once.
    virtual void Stop() noexcept;

    // One analysis frame; the base runs processNotes().
    virtual void process() noexcept { processNotes(); }

    // A ready MIDI message word (a program change). Ignored by the base.
    virtual void processMidiMessage(unsigned long) noexcept { }

    virtual ~TNoteOut() = default;

    // Any thread; a snapshot for tests and status displays.
    bool IsOpened() const noexcept { return opened; }
    bool IsStopped() const noexcept { return stopped; }
    TNoteRecorder* GetNoteRecorder() const noexcept { return recorder; }

protected:
    // The per-frame comparison of current and previous note states.
    void processNotes() noexcept;

    TNoteRecorder* recorder = nullptr; // not owned
    bool opened = false;
    bool stopped = true;
};

// A sink whose Open() and Close() take the recorder's lock while the recorder is active, so
// that they can be called from any thread while frames run. Sinks do their own opening and
// closing work in mtOpen() and mtClose(), which run with the lock held.
class TmtNoteOut : public TNoteOut {
public:
    // Any thread.
    void Open() noexcept override;
    void Close() noexcept override;

    // Inside a frame: the recorder already holds its lock.
    void AutoStart() noexcept override { mtOpen(); }

    virtual void mtOpen() noexcept { TNoteOut::Open(); }
    virtual void mtClose() noexcept { TNoteOut::Close(); }
};
