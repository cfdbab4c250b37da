#pragma once

#include <cstdint>
#include <vector>

class TNotes;

// A note found in a plug-in's MIDI output, dated in samples from the first sample streamed.
struct EventNote {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::uint8_t key = 0; // MIDI key
    std::uint8_t velocity = 0; // note-on velocity, 1..127
    std::uint8_t channel = 1; // MIDI channel 1..16
    std::uint8_t program = 255; // program in force on the channel at the note-on; 255: none
};

// Pairs the note-ons and note-offs that a plug-in sends into notes. Messages must come in the
// order the plug-in sent them. An event dated before the start of the material (the latency
// correction can reach back past it) is placed at 0; a note-on with velocity 0 is a note-off;
// a note-on for a key that already sounds ends the sounding note first; a note-off without
// a sounding note is ignored; finish() ends every note still sounding.
class EventNoteCollector {
public:
    EventNoteCollector();

    void add(std::int64_t position, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void finish(std::int64_t end);

    // Every finished note, ordered by begin, then key.
    std::vector<EventNote> notes() const;

private:
    struct Sounding {
        bool on = false;
        std::int64_t begin = 0;
        std::uint8_t velocity = 0;
        std::uint8_t program = 255;
    };

    void end(int channel, int key, std::int64_t position);

    Sounding sounding_[16][128];
    std::uint8_t program_[16];
    std::vector<EventNote> notes_;
};

// Note time (22,050 units per second) of sample position p at `sampleRate`: floor(p * 22050 /
// sampleRate), 0 for negative positions, held below the largest note time.
std::uint32_t sampleToNoteTime(std::int64_t position, int sampleRate);

// Adds the notes to the document on track 1, with note times at `sampleRate`.
void appendEventNotes(const std::vector<EventNote>& notes, int sampleRate, TNotes& document);
