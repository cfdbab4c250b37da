#pragma once

#include "engine/IWaveProcessor.h"

#include <cstdint>

class INoteHandler;

// A wave processor that decides, once per analysis frame, which notes of a bank sound, and
// publishes a per-note state and intensity.
//
// The data members are set once by the concrete detector's constructor and never change
// afterwards, except FrameHandler, which the owner assigns before audio runs. The arrays
// behind NoteStates and NoteIntensities are allocated once and never move; the detector
// writes them on the audio thread during each frame, so other threads must not read them
// while audio runs (the frame handler, called on the audio thread, may).
class INoteDetector : public IWaveProcessor {
public:
    // Forgets all sound heard so far (resonator state, note states, tuning sums), keeping
    // every setting. Call on the audio thread, or on any thread while no OnDataReceived
    // call is running (for instance while the host has suspended processing).
    virtual void Reset() noexcept = 0;

    // Latency in milliseconds of the decision for bank note `note`. Any thread.
    virtual float GetLatencyMlscForNote(int note) const noexcept = 0;

    // Latency in milliseconds common to all notes. Any thread.
    virtual float GetGeneralLatencyMlsc() const noexcept = 0;

    int NotesCount = 0;             // notes in the bank
    int SampleRate = 0;             // samples per second of the input
    int FrameLength = 0;            // samples per analysis frame: SampleRate / 100
    int A440Index = 0;              // bank index of 440 Hz at zero deviation
    bool* NoteStates = nullptr;     // NotesCount flags, true while the note sounds
    float* NoteIntensities = nullptr; // NotesCount intensities (energy units)
    // NotesCount velocities (1..127) of the notes that start in the frame, 0 for the others;
    // null, or 0 for a note, where the detector gives none (the recorder's own applies).
    unsigned char* NoteVelocities = nullptr;
    // NotesCount counts of samples by which the notes that start in the frame began before it:
    // the outputs that can date a note into the past date its note-on that much earlier (0 for
    // the other notes); null where the detector gives none.
    std::int32_t* NoteAdvances = nullptr;
    INoteHandler* FrameHandler = nullptr; // notified after every frame; not owned
};
