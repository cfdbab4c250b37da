/*
 * Document notes keep their times only in their two events and route every change of time, key or
 * track through the owning TNotes, which reorders its arrays. Free-standing notes store times in
 * plain fields. Both CompareByTime orders end with an address tie-break, and volume converts to
 * and from MIDI velocity by a linear formula.
 */
#include "notes/TNote.h"

#include "notes/TNotes.h"

#include <functional>

namespace {

// std::less gives a total order even on unrelated pointers, so distinct objects never compare
// equal.
int CompareAddresses(const void* a, const void* b)
{
    if (a == b)
        return 0;
    return std::less<const void*>()(a, b) ? -1 : 1;
}

} // namespace

void TSimpleNote::SetTime(TNoteTime t)
{
    // Read before BeginTime changes, since it is derived from both fields.
    TNoteTime d = GetDuration();
    BeginTime = t;
    EndTime = t + d;
}

void TSimpleNote::Init(TNoteTime begin, TNoteTime end, std::uint8_t key, std::int32_t volume,
    std::uint8_t program, std::uint8_t track, std::uint8_t channel)
{
    BeginTime = begin;
    EndTime = end;
    Key = key;
    Volume = volume;
    Program = program;
    Track = track;
    Channel = channel;
}

void TSimpleNote::Init(const TSimpleNote* s)
{
    BeginTime = s->GetBeginTime();
    EndTime = s->GetEndTime();
    Key = s->Key;
    Volume = s->Volume;
    Program = s->Program;
    Track = s->Track;
    Channel = s->Channel;
    Flags = s->Flags;
}

int TSimpleNote::GetMidiVelocity() const
{
    // 64-bit so that any stored volume converts without overflow; the divisions truncate
    // toward zero like the recording's.
    std::int64_t v = (std::int64_t(Volume) * 30 - 346) / 693 + 127;
    // Volume 0 gives -346 / 693 = 0, so 127; Volume -624 gives -19066 / 693 = -27, so 100.
    if (v > 127)
        return 127;
    if (v <= 0)
        return 0;
    return int(v);
}

std::int32_t TSimpleNote::VolumeOfVelocity(int v)
{
    // Velocity 127 gives -15 / 30 = 0 and 100 gives -18726 / 30 = -624, matching the examples
    // above.
    return std::int32_t((std::int64_t(v) * 693 - 88026) / 30);
}

int TNoteEvent::CompareByTime(const TNoteEvent* other) const
{
    if (Time != other->Time)
        return Time < other->Time ? -1 : 1;
    // IsNoteOn 0 sorts before 1.
    if (IsNoteOn != other->IsNoteOn)
        return IsNoteOn < other->IsNoteOn ? -1 : 1;
    return CompareAddresses(this, other);
}

TNote::TNote()
{
    OnEvent.IsNoteOn = 1;
    OnEvent.Note = this;
    OffEvent.IsNoteOn = 0;
    OffEvent.Note = this;
}

TNote::~TNote() = default;

void TNote::Init(TNotes* owner, TNoteTime begin, TNoteTime end, std::uint8_t key,
    std::int32_t volume, std::uint8_t program, std::uint8_t track, std::uint8_t channel)
{
    Owner = owner;
    OnEvent.Note = this;
    OnEvent.Time = begin;
    OffEvent.Note = this;
    OffEvent.Time = end;
    Key = key;
    Volume = volume;
    Program = program;
    Track = track;
    Channel = channel;
}

void TNote::SetBeginTime(TNoteTime t)
{
    // Keeps at least one tick: with end 10, a begin of 12 becomes 9.
    if (t >= GetEndTime())
        t = GetEndTime() - 1;
    TNoteTime begin = GetBeginTime();
    if (t == begin)
        return;
    if (t > begin)
        Owner->SetNoteBeginTimeToRight(this, t);
    else
        Owner->SetNoteBeginTimeToLeft(this, t);
}

void TNote::SetEndTime(TNoteTime t)
{
    // With begin 10, an end of 8 becomes 11.
    if (t <= GetBeginTime())
        t = GetBeginTime() + 1;
    TNoteTime end = GetEndTime();
    if (t == end)
        return;
    if (t > end)
        Owner->SetNoteEndTimeToRight(this, t);
    else
        Owner->SetNoteEndTimeToLeft(this, t);
}

void TNote::SetTime(TNoteTime t)
{
    TNoteTime d = GetDuration();
    // The end must stay representable: a move past the last time stops where the end
    // reaches it.
    if (t > MaxNoteTime - d)
        t = MaxNoteTime - d;
    TNoteTime begin = GetBeginTime();
    if (t == begin)
        return;
    // The order keeps the note-on before the note-off at every step.
    if (t > begin) {
        Owner->SetNoteEndTimeToRight(this, t + d);
        Owner->SetNoteBeginTimeToRight(this, t);
    } else {
        Owner->SetNoteBeginTimeToLeft(this, t);
        Owner->SetNoteEndTimeToLeft(this, t + d);
    }
}

void TNote::SetKey(std::uint8_t k) { Owner->SetNoteKey(this, k); }

void TNote::SetTrack(std::uint8_t t) { Owner->SetNoteTrack(this, t); }

void TNote::SetOwner(TNotes* other)
{
    TNoteTime begin = GetBeginTime();
    TNoteTime end = GetEndTime();
    // Times are read from the events first and handed to AttachNote with the other fields.
    Owner->DetachNote(this);
    other->AttachNote(this, begin, end, Key, Volume, Program, Track, Channel);
}

int TNote::CompareByTime(const TNote* other) const
{
    if (OnEvent.Time != other->OnEvent.Time)
        return OnEvent.Time < other->OnEvent.Time ? -1 : 1;
    return CompareAddresses(this, other);
}

bool TNote::isEqualTo(const TSimpleNote* s) const
{
    // The source's times come through its getters, so a TNote source compares its event times.
    return GetBeginTime() == s->GetBeginTime() && GetEndTime() == s->GetEndTime()
        && Key == s->Key && Volume == s->Volume && Program == s->Program && Track == s->Track
        && Channel == s->Channel && Flags == s->Flags;
}

void TNote::setEqualTo(const TSimpleNote* s)
{
    // Moving the whole note first means the new begin never meets the old end; SetEndTime then
    // sets the end, clamped past the begin.
    SetTime(s->GetBeginTime());
    SetEndTime(s->GetEndTime());
    SetKey(s->Key);
    Program = s->Program;
    Volume = s->Volume;
    SetTrack(s->Track);
    Channel = s->Channel;
    Flags = s->Flags;
}
