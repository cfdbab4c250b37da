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
// time once converted to the 22050 Hz clock, and a tempo that is not a positive finite
// number. Counts and lengths larger than the bytes left are read errors, never allocations.

#include "notes/TBaseStream.h"
#include "notes/TNotes.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr std::uint32_t ExcludedBit = 1u << 0;
constexpr std::uint32_t SkippedBit = 1u << 1;
constexpr std::uint32_t EnabledBit = 1u << 2;
constexpr std::uint32_t MarkedBit = 1u << 3;
constexpr TStreamPos NoteRecordSize = 24;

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
               << std::uint8_t(note->Key + 24) << std::uint32_t(note->Volume)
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
    if (TStreamPos(count) * NoteRecordSize > stream.BytesLeft())
        TBaseStream::ThrowReadError();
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
    ClearAll();
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint8_t midiNote = 0;
        std::uint32_t volume = 0;
        std::uint8_t program = 0;
        std::uint8_t track = 0;
        std::uint8_t channel = 0;
        std::uint32_t userData = 0;
        std::uint32_t flags = 0;
        stream >> begin >> end >> midiNote >> volume >> program >> track >> channel >> userData
            >> flags;
        // Track 0 is reserved (it counts no notes) and the model refuses it: the record is
        // invalid data, not something to insert.
        if (track == 0 || end < begin)
            ThrowInvalid();
        TNote* note = InsertNote(ToNoteTime(begin, timeBase), ToNoteTime(end, timeBase),
            std::uint8_t(midiNote - 24), std::int32_t(volume), program, track, channel);
        // The user word is read and not kept.
        note->SetExcluded((flags & ExcludedBit) != 0);
        note->SetSkipped((flags & SkippedBit) != 0);
        note->SetEnabled((flags & EnabledBit) != 0);
        note->SetMarked((flags & MarkedBit) != 0);
    }
}
