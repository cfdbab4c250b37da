#pragma once

#include "routing/TMidiMessageArray.h"
#include "routing/TNoteOut.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The output sink that records the performance for the MIDI file written when processing
// stops. While open it dates every note's start and end in samples (moved back by the
// detector's latency for the note), merges a note heard again before its dated end with its
// earlier part, keeps the loudest level the detector reported for each note, and whenever it is
// stopped turns the finished notes into note messages whose velocities are scaled to the
// loudest note of the batch (a velocity the detector gave a note is kept as it is). The messages collect in the recorded array.
//
// The recording's clock, `position`, is a 64-bit sample count that never goes back: it advances
// by one frame per processed frame while the sink is open, and by SkipSamples() for samples that
// pass while it is open without reaching the detector (silence, the partial frame a detector
// reset drops), so that pauses keep their length. A recording starts at GetRecordingStart();
// the file measures its times from there.
//
// Threads: NoteOn, NoteOff, NoteEnd, process and Stop run inside the recorder's lock (the audio
// thread for frames; any thread that opens, closes or resets). processMidiMessage arrives inside
// the lock too (the recorder takes it to walk its listeners). The hand-over operations below take
// the lock themselves while the recorder is active.
class TRTRecording : public TmtNoteOut {
public:
    // A finished note edge waiting for velocity scaling.
    struct TNoteRecorderRecItem {
        std::int64_t position = 0;
        unsigned long message = 0;
        float level = 0.0f;
        bool velocityGiven = false; // the detector gave it: kept as it is, not scaled
    };

    static constexpr std::size_t kInitialReserve = 1024;

    // Not on the audio thread. Empty and closed.
    TRTRecording();

    void NoteOn(int note) noexcept override;
    void NoteOff(int note) noexcept override;
    // Closes the note's record at the current position and hands a finished note to pending.
    void NoteEnd(int note) noexcept;
    void process() noexcept override;
    // Flushes finished and sounding notes into the recorded array, with velocities scaled to the
    // loudest note of the batch. Neither looks at nor changes the open state.
    void Stop() noexcept override;
    void mtOpen() noexcept override;
    void mtClose() noexcept override;

    // Recorded at the current position while open; ignored while closed.
    void processMidiMessage(unsigned long word) noexcept override;
    // Recorded at the current position, open or not.
    void RecordMidiMessage(unsigned long word) noexcept;

    // Read only while no frame can touch the sink (closed, or inside the recorder's lock).
    const TMidiMessageArray& GetRecordedArray() const noexcept { return recorded; }

    // Empties the recorded array and starts a new recording at the current position. Takes the
    // lock.
    void ClearRecordedArray() noexcept;

    // Advances the clock by samples that passed while the sink is open without reaching the
    // detector; does nothing while closed. Takes the lock.
    void SkipSamples(std::int64_t samples) noexcept;

    std::int64_t GetPosition() const noexcept { return position; }
    std::int64_t GetRecordingStart() const noexcept { return recordingStart; }

    // Hand-over of the finished recording to whoever writes it, without allocating: swaps the
    // recorded array with `spare` (which should be empty and have room reserved) and answers in
    // `origin` where the handed-over recording starts; the next recording starts at the current
    // position. Answers false, changing nothing, when there is nothing recorded. Takes the lock.
    bool TakeRecordedArray(TMidiMessageArray& spare, std::int64_t& origin) noexcept;

    // Gives back a recording that could not be written: its messages go in front of whatever was
    // recorded since, and the recording starts again at `origin`, so the next write holds both.
    // `batch` is left empty. Not on the audio thread (allocates); takes the lock.
    void RestoreRecordedArray(TMidiMessageArray& batch, std::int64_t origin);

    // True once the arrays are so full that the next batch might have to grow them. The owner
    // then calls MakeRoom() from a thread that may allocate, so that the audio thread does not.
    bool NeedsRoom() const noexcept { return needsRoom.load(std::memory_order_relaxed); }
    // Not on the audio thread; takes the lock.
    void MakeRoom();

    // Reserved capacities, for tests.
    std::size_t PendingCapacity() const noexcept { return pending.capacity(); }
    std::size_t RecordedCapacity() const noexcept { return recorded.capacity(); }

private:
    enum NoteState : unsigned char { idle = 0, sounding = 1, ended = 2 };
    struct NoteRec {
        NoteState state = idle;
        std::int64_t start = 0;
        std::int64_t end = 0;
        unsigned long noteOn = 0; // the word the note started with
        bool velocityGiven = false;
    };

    // The current frame's position less `latency` samples (never before the start).
    std::int64_t datedNow(int latency) const noexcept;
    // Keeps the note-on word (and whether its velocity was given) the note starts with.
    void startWord(int note) noexcept;
    void appendNote(int note, std::int64_t start, std::int64_t end) noexcept;
    void append(const TMidiMessageItem& item) noexcept;
    void checkRoom() noexcept;

    std::vector<TNoteRecorderRecItem> pending;
    NoteRec noteRecs[128];
    float peakLevel[128] = {};
    float frameLevel[128] = {}; // the detector's levels at the last frame
    TMidiMessageArray recorded;
    std::int64_t position = 0;
    std::int64_t recordingStart = 0;
    std::atomic<bool> needsRoom { false };
};
