#include "routing/TMidiMessageArray.h"

#include "notes/BankNotes.h"
#include "routing/MidiMessage.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace {

constexpr unsigned long kind(unsigned long message) noexcept
{
    return message & 0xF0;
}

} // namespace

bool TMidiMessageArray::isNotePresent() const noexcept
{
    return std::any_of(begin(), end(),
        [](const TMidiMessageItem& item) { return kind(item.message) == kMidiNoteOn; });
}

unsigned TMidiMessageArray::FindMaxVol() const noexcept
{
    unsigned maxVol = 0;
    for (const TMidiMessageItem& item : *this)
        if (kind(item.message) == kMidiNoteOn)
            maxVol = std::max(maxVol, static_cast<unsigned>((item.message >> 16) & 0x7F));
    return maxVol;
}

bool TMidiMessageArray::TPositionComparator::operator()(int a, int b) const noexcept
{
    const TMidiMessageItem& itemA = array[static_cast<std::size_t>(a)];
    const TMidiMessageItem& itemB = array[static_cast<std::size_t>(b)];
    if (itemA.position != itemB.position)
        return itemA.position < itemB.position;
    return MIDI_MSG_PRIORITY(static_cast<unsigned char>(itemA.message & 0xFF))
        < MIDI_MSG_PRIORITY(static_cast<unsigned char>(itemB.message & 0xFF));
}

void TMidiMessageArray::getSortedIndexList(std::vector<int>& indices) const
{
    indices.resize(size());
    std::iota(indices.begin(), indices.end(), 0);
    std::sort(indices.begin(), indices.end(), TPositionComparator(*this));
}

std::uint32_t TMidiMessageArray::noteTime(
    std::int64_t position, std::int64_t origin, unsigned long sampleRate) noexcept
{
    if (position <= origin || sampleRate == 0)
        return 0;
    // Whole seconds and the rest apart: exact, and no 64-bit overflow for any position.
    const std::uint64_t samples
        = static_cast<std::uint64_t>(position) - static_cast<std::uint64_t>(origin);
    const std::uint64_t rate = sampleRate;
    const std::uint64_t time = (samples / rate) * 22050 + (samples % rate) * 22050 / rate;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(time, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<TRecordedNote> TMidiMessageArray::notesOnTracks(
    unsigned char trackCount, unsigned long sampleRate, std::int64_t origin) const
{
    return collectNotes(true, trackCount, sampleRate, origin);
}

std::vector<TRecordedNote> TMidiMessageArray::notesOnTrack(
    unsigned char track, unsigned long sampleRate, std::int64_t origin) const
{
    return collectNotes(false, track, sampleRate, origin);
}

std::vector<TRecordedNote> TMidiMessageArray::collectNotes(bool byVelocity,
    unsigned char trackOrCount, unsigned long sampleRate, std::int64_t origin) const
{
    std::vector<TRecordedNote> notes;
    if (sampleRate == 0 || !isNotePresent())
        return notes;

    // Track 0 does not exist in a document: a fixed track 0 counts as track 1.
    unsigned count = std::max(1u, unsigned(trackOrCount));
    unsigned maxVol = 0;
    if (byVelocity) {
        count = std::clamp(count, 1u, 9u);
        maxVol = FindMaxVol();
        if (maxVol == 0) {
            // Every note-on has velocity 0: nothing to spread by, all go to track 1.
            byVelocity = false;
            count = 1;
        }
    }

    struct Slot {
        std::uint32_t start = 0;
        unsigned char program = 0;
        unsigned char velocity = 0;
        bool active = false;
    };
    std::array<unsigned char, 16> program {};
    std::vector<Slot> slots(128 * 16);

    auto finish = [&](Slot& slot, unsigned key, unsigned channel, std::uint32_t t) {
        TRecordedNote note;
        note.begin = slot.start;
        note.end = t;
        note.key = static_cast<unsigned char>(key - kFirstBankKey);
        note.volume = velocityToVolume(slot.velocity);
        note.program = slot.program;
        note.track = byVelocity
            ? static_cast<unsigned char>(count - (slot.velocity * count) / (maxVol + 1))
            : static_cast<unsigned char>(count);
        note.channel = static_cast<unsigned char>(channel + 1);
        notes.push_back(note);
    };

    std::vector<int> order;
    getSortedIndexList(order);
    for (int index : order) {
        const TMidiMessageItem& item = (*this)[static_cast<std::size_t>(index)];
        const unsigned long message = item.message;
        const unsigned channel = message & 0x0F;
        const unsigned key = (message >> 8) & 0x7F;
        const std::uint32_t t = noteTime(item.position, origin, sampleRate);
        Slot& slot = slots[key * 16 + channel];
        switch (kind(message)) {
        case kMidiProgramChange:
            program[channel] = static_cast<unsigned char>(key);
            break;
        case kMidiNoteOn:
            if (slot.active)
                finish(slot, key, channel, t);
            slot.active = true;
            slot.start = t;
            slot.velocity = static_cast<unsigned char>((message >> 16) & 0x7F);
            slot.program = program[channel];
            break;
        case kMidiNoteOff:
            if (slot.active) {
                finish(slot, key, channel, t);
                slot.active = false;
            }
            break;
        default:
            break;
        }
    }
    return notes;
}
