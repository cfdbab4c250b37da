#pragma once

#include <cstdint>
#include <vector>

class TNotes;

// A recorded MIDI message: the word (see MidiMessage.h) and the sample position it belongs to.
struct TMidiMessageItem {
    std::int64_t position = 0;
    unsigned long message = 0;

    bool operator==(const TMidiMessageItem&) const = default;
};

// One note found in the messages, in the note model's terms: times in note-time units
// (22,050 per second), key = MIDI key - 24, volume as the note model counts it, channel 1-16.
struct TRecordedNote {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    unsigned char key = 0;
    long volume = 0;
    unsigned char program = 0;
    unsigned char track = 0;
    unsigned char channel = 0;

    bool operator==(const TRecordedNote&) const = default;
};

// The messages of a recording, in the order they were recorded (not necessarily in time
// order), and their conversion into notes of a note document.
//
// Positions are 64-bit sample counts. The conversion measures them from an origin (the start of
// the recording; earlier positions count as the origin) and turns them into note time without
// wrapping: position p at rate r becomes floor((p - origin) * 22050 / r), and times beyond the
// note model's range stop at its last time.
//
// Thread: whoever owns the array; the const operations allocate and are not for the audio
// thread.
class TMidiMessageArray : public std::vector<TMidiMessageItem> {
public:
    // True if any item is a note-on (status kind 0x90).
    bool isNotePresent() const noexcept;

    // The largest velocity among the note-ons; 0 if there are none.
    unsigned FindMaxVol() const noexcept;

    // Orders indices of the array by position, then by MIDI_MSG_PRIORITY of the status byte.
    // Items equal in both keys end in no defined order.
    class TPositionComparator {
    public:
        explicit TPositionComparator(const TMidiMessageArray& array) noexcept
            : array(array)
        { }
        bool operator()(int a, int b) const noexcept;

    private:
        const TMidiMessageArray& array;
    };

    // Fills indices with 0 .. size() - 1 sorted with TPositionComparator.
    void getSortedIndexList(std::vector<int>& indices) const;

    // Adds a note to notes for every note-on that a note-off (or a later note-on of the same
    // key and channel) ends, spread over up to trackCount tracks by velocity (0 counts as 1,
    // above 9 as 9): the loudest notes go to track 1, quieter ones to higher tracks. Notes whose
    // end is missing are dropped. Nothing is added when there is no note-on or sampleRate is 0.
    void append2TNotes(TNotes& notes, unsigned char trackCount, unsigned long sampleRate,
        std::int64_t origin = 0) const;

    // The same with every note on the given track (0 counts as 1).
    void append2TNotesTrack(TNotes& notes, unsigned char track, unsigned long sampleRate,
        std::int64_t origin = 0) const;

    // The notes that append2TNotes and append2TNotesTrack add, in the order they add them.
    std::vector<TRecordedNote> notesOnTracks(
        unsigned char trackCount, unsigned long sampleRate, std::int64_t origin = 0) const;
    std::vector<TRecordedNote> notesOnTrack(
        unsigned char track, unsigned long sampleRate, std::int64_t origin = 0) const;

    // Note time of a sample position, measured from origin, at sampleRate (not 0).
    static std::uint32_t noteTime(
        std::int64_t position, std::int64_t origin, unsigned long sampleRate) noexcept;

private:
    std::vector<TRecordedNote> collectNotes(bool byVelocity, unsigned char trackOrCount,
        unsigned long sampleRate, std::int64_t origin) const;
};
