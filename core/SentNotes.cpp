#include "core/SentNotes.h"

#include "routing/TNoteRecorder.h"

void SentNotesHandover::publish(const bool* states, int count) noexcept
{
    SentKeys frame;
    for (int note = 0; note < count && note < SentKeys::kNotes; ++note)
        if (states[note])
            frame.add(note);
    for (int w = 0; w < 2; ++w)
        if (frame.words[w] != 0)
            words[w].fetch_or(frame.words[w], std::memory_order_relaxed);
}

SentKeys SentNotesHandover::take() noexcept
{
    SentKeys keys;
    for (int w = 0; w < 2; ++w)
        keys.words[w] = words[w].exchange(0, std::memory_order_relaxed);
    return keys;
}

void TSentNotesOut::process() noexcept
{
    const TNoteRecorder* r = recorder;
    if (r && r->noteState)
        handover.publish(r->noteState, r->noteCount);
}
