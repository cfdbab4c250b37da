// The notes format (signature "TNotes", version 1), all numbers most significant byte first:
//
//   "TNotes", version (4), time base (4, note-time units per second), note count N (4),
//   N records of 24 bytes in note order:
//     begin (4), end (4), MIDI note = Key + 24 (1), Volume (4), Program (1), Track (1),
//     Channel (1), UserData (4), flags (4: bit 0 Excluded, 1 Skipped, 2 Enabled, 3 Marked),
//   track count M (4) and M names, Copyright, Tempo (double, 10), Numerator (1),
//   DenominatorPower (1), KeySharps (1), KeyMinor (1), and from version 1 on the bar list.
//
// A notes file comes from outside. Before anything reaches the model the reader refuses,
// with "Invalid data format": a zero time base, a negative note count, a record on track 0
// (tracks are 1..255), a record that ends before it begins, a time that does not fit note
// time once converted to the 22050 Hz clock, notes so overlapped that the sounding lists
// would pass MaxSoundingEntries, and a tempo that is not a positive finite number. Counts and lengths larger than the bytes left are read errors, never allocations.

#include "notes/BankNotes.h"
#include "notes/TBaseStream.h"
#include "notes/TNotes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t ExcludedBit = 1u << 0;
constexpr std::uint32_t SkippedBit = 1u << 1;
constexpr std::uint32_t EnabledBit = 1u << 2;
constexpr std::uint32_t MarkedBit = 1u << 3;
constexpr TStreamPos NoteRecordSize = 24;

// The main map keeps, for every event, the list of notes sounding after it; the key maps keep
// at most as much again. A file of notes that nearly all overlap would make those lists
// quadratic in its size (100,000 such notes: 10^10 entries), so the reader refuses data
// whose lists would pass this many entries (256 MiB of pointers); a recording of 100,000
// notes with all 84 keys always sounding needs about 17 million.
constexpr std::uint64_t MaxSoundingEntries = std::uint64_t(1) << 25;

struct NoteRecord {
    TNoteTime begin = 0;
    TNoteTime end = 0;
    std::uint8_t midiNote = 0;
    std::int32_t volume = 0;
    std::uint8_t program = 0;
    std::uint8_t track = 0;
    std::uint8_t channel = 0;
    std::uint32_t flags = 0;
};

// The total length of the main map's sounding lists once the records are inserted.
std::uint64_t SoundingEntries(const std::vector<NoteRecord>& records)
{
    // (time, kind): a note-off (0) comes before a note-on (1) at the same time.
    std::vector<std::pair<TNoteTime, int>> events;
    events.reserve(records.size() * 2);
    for (const NoteRecord& r : records) {
        // The times InsertNote will store.
        TNoteTime begin = r.begin;
        TNoteTime end = r.end;
        if (end <= begin) {
            if (begin == MaxNoteTime)
                begin = MaxNoteTime - 1;
            end = begin + 1;
        }
        events.emplace_back(begin, 1);
        events.emplace_back(end, 0);
    }
    std::sort(events.begin(), events.end());
    std::uint64_t total = 0;
    std::uint64_t sounding = 0;
    for (const auto& event : events) {
        if (event.second)
            ++sounding;
        else
            --sounding;
        total += sounding;
    }
    return total;
}

[[noreturn]] void ThrowInvalid() { throw std::runtime_error(InvalidFormatMessage); }

// Converts a time of the stream's clock to note time: trunc(t * 22050 / timeBase).
TNoteTime ToNoteTime(std::uint32_t t, std::uint32_t timeBase)
{
    std::uint64_t converted = std::uint64_t(t) * NoteTimeRate / timeBase;
    if (converted > MaxNoteTime)
        ThrowInvalid();
    return TNoteTime(converted);
}

std::uint32_t StreamFlags(const TNoteFlags& note)
{
    return (note.IsExcluded() ? ExcludedBit : 0) | (note.IsSkipped() ? SkippedBit : 0)
        | (note.IsEnabled() ? EnabledBit : 0) | (note.IsMarked() ? MarkedBit : 0);
}

} // namespace

void TNotes::WriteTo(TBaseStream& stream) const
{
    WriteSignature(stream, cszSignature);
    WriteVersion(stream, FormatVersion);
    stream << std::uint32_t(NoteTimeRate) << std::uint32_t(AllNotes.size());
    for (const TNote* note : AllNotes) {
        stream << std::uint32_t(note->GetBeginTime()) << std::uint32_t(note->GetEndTime())
               << std::uint8_t(note->Key + kFirstBankKey) << std::uint32_t(note->Volume)
               << std::uint8_t(note->Program) << std::uint8_t(note->Track)
               << std::uint8_t(note->Channel) << std::uint32_t(note->UserData)
               << StreamFlags(*note);
    }
    stream << Tracks << Copyright << Tempo << std::uint8_t(Numerator)
           << std::uint8_t(DenominatorPower) << std::uint8_t(KeySharps) << std::uint8_t(KeyMinor);
    stream << Bars;
}

void TNotes::ReadFrom(TBaseStream& stream)
{
    ReadAndCheckSignature(stream, cszSignature);
    std::uint32_t version = ReadVersion(stream);
    if (version > FormatVersion)
        throw std::runtime_error(NewerFormatMessage);
    std::uint32_t timeBase = 0;
    std::uint32_t count = 0;
    stream >> timeBase >> count;
    if (timeBase == 0 || std::int32_t(count) < 0)
        ThrowInvalid();
    ReadFrom0(stream, std::int32_t(count), timeBase);

    stream >> Tracks;
    double tempo = 0;
    std::uint8_t numerator = 0;
    std::uint8_t denominatorPower = 0;
    std::uint8_t keySharps = 0;
    std::uint8_t keyMinor = 0;
    stream >> Copyright >> tempo >> numerator >> denominatorPower >> keySharps >> keyMinor;
    if (!std::isfinite(tempo) || tempo <= 0)
        ThrowInvalid();
    Tempo = tempo;
    Numerator = numerator;
    DenominatorPower = denominatorPower;
    KeySharps = std::int8_t(keySharps);
    KeyMinor = keyMinor != 0 ? 1 : 0;
    // Version 0 streams end before the bar list.
    if (version >= 1)
        stream >> Bars;
}

void TNotes::ReadFrom0(TBaseStream& stream, std::int32_t count, std::uint32_t timeBase)
{
    if (count < 0 || timeBase == 0)
        ThrowInvalid();
    if (TStreamPos(count) * NoteRecordSize > stream.BytesLeft())
        TBaseStream::ThrowReadError();
    // Every record is read and checked before the document changes.
    std::vector<NoteRecord> records(static_cast<std::size_t>(count));
    for (NoteRecord& r : records) {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t volume = 0;
        std::uint32_t userData = 0;
        stream >> begin >> end >> r.midiNote >> volume >> r.program >> r.track >> r.channel
            >> userData >> r.flags;
        // Track 0 is reserved (it counts no notes) and the model refuses it: the record is
        // invalid data, not something to insert.
        if (r.track == 0 || end < begin)
            ThrowInvalid();
        r.begin = ToNoteTime(begin, timeBase);
        r.end = ToNoteTime(end, timeBase);
        r.volume = std::int32_t(volume);
        // The user word is read and not kept.
    }
    if (SoundingEntries(records) > MaxSoundingEntries)
        ThrowInvalid();

    ClearAll();
    for (const NoteRecord& r : records) {
        TNote* note = InsertNote(r.begin, r.end, std::uint8_t(r.midiNote - 24), r.volume,
            r.program, r.track, r.channel);
        note->SetExcluded((r.flags & ExcludedBit) != 0);
        note->SetSkipped((r.flags & SkippedBit) != 0);
        note->SetEnabled((r.flags & EnabledBit) != 0);
        note->SetMarked((r.flags & MarkedBit) != 0);
    }
}
