#pragma once

#include "notes/BankNotes.h"
#include "routing/TNoteOut.h"

#include <atomic>
#include <cstdint>

// Which of the 84 bank notes (MIDI keys 24 to 107) are in a set: bit n % 64 of word n / 64 is
// bank note n. A fixed-size value, copied freely.
struct SentKeys {
    static constexpr int kNotes = kBankNotes;
    std::uint64_t words[2] = {};

    bool has(int note) const noexcept
    {
        return note >= 0 && note < kNotes && (words[note / 64] >> (note % 64) & 1u) != 0;
    }
    void add(int note) noexcept
    {
        if (note >= 0 && note < kNotes)
            words[note / 64] |= std::uint64_t { 1 } << (note % 64);
    }
    bool empty() const noexcept { return (words[0] | words[1]) == 0; }
};

// The hand-over of the notes the plug-in sent, from the audio thread to the editor: every frame
// the audio thread adds the keys that sound in it to the set, and the editor takes the set
// whenever it draws a column, which empties it. So a note shorter than the editor's 50 ms
// between columns is still drawn, and a held note is drawn in every column. Two lock-free
// 64-bit words: the audio thread neither waits nor allocates. A frame published between the
// editor's reads of the two words lands half in this column and half in the next, never lost.
class SentNotesHandover {
public:
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

    // Audio thread: the keys that sound in a frame (count notes, the lowest first).
    void publish(const bool* states, int count) noexcept;
    // Editor thread: the keys sent since the last take.
    SentKeys take() noexcept;

private:
    std::atomic<std::uint64_t> words[2] {};
};

// The recorder's listener that publishes the notes the recorder sends, that is the notes after
// the clean-up, in the frame they go out. It only reads.
class TSentNotesOut : public TNoteOut {
public:
    explicit TSentNotesOut(SentNotesHandover& handover) noexcept
        : handover(handover)
    { }

    void NoteOn(int) noexcept override { }
    void NoteOff(int) noexcept override { }
    // One frame, inside the recorder's lock on the audio thread.
    void process() noexcept override;

private:
    SentNotesHandover& handover;
};
