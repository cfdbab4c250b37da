#pragma once

#include "engine/INoteHandler.h"
#include "platform/CriticalSection.h"
#include "routing/MidiMessage.h"

#include <atomic>
#include <cstdint>
#include <vector>

class INoteDetector;
class TNoteOut;

// Sits between the detector and the note outputs. The detector calls OnFrameProcessed() after
// every analysis frame; the recorder lets each attached listener (TNoteOut) compare the new
// note states with those of the previous frame and emit the changes as MIDI messages built
// from the recorder's settings (channel, velocity, instrument, transposition).
//
// One lock (a re-entrant critical section) serialises frames against setting changes, listener
// switches and list changes: a frame holds it from start to end, so every listener sees the
// same previous and current states and no listener leaves or arrives in the middle of a frame.
// Other threads hold it only for short, bounded work.
//
// The recorder owns every listener attached to it and destroys it when the recorder dies; to
// keep a listener, remove it first.
class TNoteRecorder : public INoteHandler {
public:
    static constexpr int kMaxNotes = 128;

    // Not on the audio thread (creates the lock, reserves the lists).
    TNoteRecorder();
    ~TNoteRecorder() override;
    TNoteRecorder(const TNoteRecorder&) = delete;
    TNoteRecorder& operator=(const TNoteRecorder&) = delete;

    // Binds the recorder to a detector and builds the message table. A null detector changes
    // nothing; a detector without state or level arrays, or without notes, leaves the
    // recorder with no notes. The owner sets `active` afterwards. Not while audio runs.
    void Init(INoteDetector* d) override;

    // One analysis frame. Audio thread; no allocation.
    void OnFrameProcessed() noexcept override;

    // The sound stopped (host suspend, silence): same as Reset(). Any thread.
    void OnWaveStopped() noexcept { Reset(); }

    // Setting changes. Any thread. A change ends the sounding notes with the old words
    // (Reset), stores the value and rebuilds the table; the next frame restarts the notes
    // still sounding with the new words. Setting the stored value again does nothing.
    void SetMidiChannel(int channel) noexcept; // also sends the program change on the new channel
    void SetMidiVolume(int volume) noexcept;
    void SetTranspose(int semitones) noexcept;
    void SetTransposeMidiChannelVolume(int semitones, int channel, int volume) noexcept;

    // Stores the program and sends its program change to every listener; notes go on.
    // Any thread.
    void SetMidiInstrument(int program) noexcept;

    // The program-change word for the current channel and instrument. Any thread.
    unsigned long GetMidiInstrumentMessage() const noexcept;

    // Rebuilds midiMsgItems from the settings. Any thread.
    void RebuildMidiMsgItems() noexcept;

    // Latency of detector note `note` in samples; 0 before Init. Any thread.
    int GetNoteLatency(int note) const noexcept;
    // The latency of the note-on of a note that starts in the latest frame: its note's latency
    // and how much earlier than the frame the detector says it began. Inside the lock.
    int GetNoteOnLatency(int note) const noexcept;

    // Stops every listener (ending its sounding notes) and clears the previous frame's
    // states. Any thread.
    void Reset() noexcept;

    // Arms (true) or disarms autostart; it fires once on the first frame with a sounding note
    // and opens the autostart listeners. Any thread.
    void SetAutoStartEnable(bool on) noexcept;

    // The recorder's lock, for TmtNoteOut::Open and Close.
    void EnterCS() const noexcept { pEnterCS(lock); }
    void LeaveCS() const noexcept { pLeaveCS(lock); }

    // Holds the recorder's lock while the recorder is active (it is re-entrant, so this is
    // also right inside a frame or a reset, which already hold it). Any thread.
    class ActiveLock {
    public:
        explicit ActiveLock(const TNoteRecorder* recorder) noexcept
            : held(recorder && recorder->active ? recorder : nullptr)
        {
            if (held)
                held->EnterCS();
        }
        ~ActiveLock()
        {
            if (held)
                held->LeaveCS();
        }
        ActiveLock(const ActiveLock&) = delete;
        ActiveLock& operator=(const ActiveLock&) = delete;

    private:
        const TNoteRecorder* held;
    };

    // Listener management. Any thread, but not the audio thread (may allocate). Each holds
    // the lock, so a frame never sees a half-changed list and a listener that has been removed
    // is no longer touched by any frame once removeListener returns.
    void addListener(TNoteOut* l); // sends l the current program change
    void addAutoStartListener(TNoteOut* l); // also opened by autostart
    void removeListener(TNoteOut* l) noexcept; // neither closes nor destroys l

    void SetListenerState(TNoteOut* l) noexcept;
    void processMidiListeners(unsigned long word) noexcept;
    void processListeners() noexcept;
    void stopListeners() noexcept;
    void autostartListeners() noexcept;

    // Snapshot of the attached listeners in attachment order. Not on the audio thread.
    std::vector<TNoteOut*> GetListeners() const;

    // Fields that listeners read directly, inside the lock (frames, Open, Close, Stop).
    MidiMsgItem midiMsgItems[kMaxNotes];
    const bool* noteState = nullptr; // detector's NoteStates; not owned
    bool prevState[kMaxNotes] = {}; // states at the end of the previous frame
    int noteCount = 0;
    int a4Index = 0;
    int transpose = 0;
    int midiChannel = 0;
    int midiVolume = 100;
    int midiInstrument = 0;
    std::atomic<bool> active { false }; // set by the owner after Init
    bool autoStartEnabled = false;
    bool autoStartFired = false;
    const float* noteLevel = nullptr; // detector's NoteIntensities; not owned
    const unsigned char* noteVelocity = nullptr; // detector's NoteVelocities; may be null
    // Whether the detector gave the velocity of each note's latest start (copied inside the
    // lock: listeners that open on another thread read this, never the detector's array).
    bool velocityGiven[kMaxNotes] = {};
    const std::int32_t* noteAdvance = nullptr; // detector's NoteAdvances; may be null
    // The samples each note that started in the latest frame began before it (0 for the others).
    std::int32_t startAdvance[kMaxNotes] = {};
    int frameLength = 0;
    int sampleRate = 0;

private:
    // Puts the detector's velocities into the note-on words of the notes that start now.
    void applyVelocities() noexcept;
    // Takes the detector's advances of the notes that start now.
    void applyAdvances() noexcept;
    void destroyListeners() noexcept;
    static void eraseListener(std::vector<TNoteOut*>& list, TNoteOut* l) noexcept;

    CriticalSectionID lock = nullptr;
    std::vector<TNoteOut*> listeners; // owned
    std::vector<TNoteOut*> autoStartListeners; // subset of listeners, not owning
    INoteDetector* detector = nullptr; // not owned
};
