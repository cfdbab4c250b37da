#include "host/EventNotes.h"

#include "notes/BankNotes.h"
#include "notes/NoteTime.h"
#include "notes/TNotes.h"

#include <algorithm>
#include <tuple>

EventNoteCollector::EventNoteCollector()
{
    std::fill(std::begin(program_), std::end(program_), std::uint8_t { 255 });
}

void EventNoteCollector::add(
    std::int64_t position, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    position = std::max<std::int64_t>(position, 0);
    const int channel = status & 0x0F;
    const int key = data1 & 0x7F;
    switch (status & 0xF0) {
    case 0x90:
        end(channel, key, position);
        if (data2 != 0)
            sounding_[channel][key] = { true, position, data2, program_[channel] };
        break;
    case 0x80:
        end(channel, key, position);
        break;
    case 0xC0:
        program_[channel] = data1 & 0x7F;
        break;
    default:
        break;
    }
}

void EventNoteCollector::finish(std::int64_t end)
{
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            this->end(channel, key, end);
}

void EventNoteCollector::end(int channel, int key, std::int64_t position)
{
    Sounding& s = sounding_[channel][key];
    if (!s.on)
        return;
    s.on = false;
    EventNote note;
    note.begin = s.begin;
    note.end = std::max(position, s.begin);
    note.key = static_cast<std::uint8_t>(key);
    note.velocity = s.velocity;
    note.channel = static_cast<std::uint8_t>(channel + 1);
    note.program = s.program;
    notes_.push_back(note);
}

std::vector<EventNote> EventNoteCollector::notes() const
{
    std::vector<EventNote> sorted = notes_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const EventNote& a, const EventNote& b) {
        return std::tie(a.begin, a.key) < std::tie(b.begin, b.key);
    });
    return sorted;
}

std::uint32_t sampleToNoteTime(std::int64_t position, int sampleRate)
{
    if (position <= 0 || sampleRate <= 0)
        return 0;
    // 128-bit product: a 64-bit position times 22,050 may not fit in 64 bits.
    const unsigned __int128 time = static_cast<unsigned __int128>(position) * NoteTimeRate
        / static_cast<unsigned>(sampleRate);
    return time >= MaxNoteTime ? MaxNoteTime - 1 : static_cast<std::uint32_t>(time);
}

void appendEventNotes(const std::vector<EventNote>& notes, int sampleRate, TNotes& document)
{
    for (const EventNote& n : notes) {
        // The document numbers keys from MIDI key 24 in one byte (wrapping below it).
        const auto key = static_cast<std::uint8_t>(n.key - kFirstBankKey);
        document.InsertNote(sampleToNoteTime(n.begin, sampleRate),
            sampleToNoteTime(n.end, sampleRate), key, TSimpleNote::VolumeOfVelocity(n.velocity),
            n.program, 1, n.channel);
    }
}
