#pragma once

#include "notes/NoteTime.h"
#include "notes/TIndexedArray.h"

#include <cstdint>

class TNotes;
class TNote;

// Root of every note: a user word carried along and the flag word. The MIDI export reads the
// flags (a note is exported only when Enabled is set and Excluded and Skipped are clear);
// Marked and UserData are only stored, copied and compared.
class TNoteFlags {
public:
    static constexpr std::uint32_t EnabledFlag = 1u << 31;
    static constexpr std::uint32_t MarkedFlag = 1u << 30;
    static constexpr std::uint32_t ExcludedFlag = 1u << 28;
    static constexpr std::uint32_t SkippedFlag = 1u << 27;
    static constexpr std::uint32_t DefaultFlags = EnabledFlag | MarkedFlag;

    virtual ~TNoteFlags() = default;

    std::uint32_t UserData = 0;
    std::uint32_t Flags = DefaultFlags;

    bool IsEnabled() const { return (Flags & EnabledFlag) != 0; }
    bool IsMarked() const { return (Flags & MarkedFlag) != 0; }
    bool IsExcluded() const { return (Flags & ExcludedFlag) != 0; }
    bool IsSkipped() const { return (Flags & SkippedFlag) != 0; }
    void SetEnabled(bool on) { SetFlag(EnabledFlag, on); }
    void SetMarked(bool on) { SetFlag(MarkedFlag, on); }
    void SetExcluded(bool on) { SetFlag(ExcludedFlag, on); }
    void SetSkipped(bool on) { SetFlag(SkippedFlag, on); }
    // Enabled, neither Excluded nor Skipped: the flag test of the MIDI export.
    bool IsExportable() const { return (Flags & (EnabledFlag | ExcludedFlag | SkippedFlag)) == EnabledFlag; }

private:
    void SetFlag(std::uint32_t flag, bool on) { Flags = on ? (Flags | flag) : (Flags & ~flag); }
};

// A free-standing note. Key is the MIDI note number minus 24 (modulo 256); Volume 0 is MIDI
// velocity 127, one velocity step being 23.1 units; Program 128..255 selects no program;
// Track is 1..255; Channel is the MIDI channel 1..16 (other values are not exported).
class TSimpleNote : public TNoteFlags {
public:
    std::uint8_t Key = 0;
    std::int32_t Volume = 0;
    std::uint8_t Program = 0;
    std::uint8_t Track = 0;
    std::uint8_t Channel = 0;
    TNoteTime BeginTime = 0;
    TNoteTime EndTime = 0;

    virtual TNoteTime GetBeginTime() const { return BeginTime; }
    virtual TNoteTime GetEndTime() const { return EndTime; }
    virtual TNoteTime GetTime() const { return BeginTime; }
    virtual TNoteTime GetDuration() const { return GetEndTime() - GetBeginTime(); }
    // Moves the note keeping its duration.
    virtual void SetTime(TNoteTime t);
    virtual void SetBeginTime(TNoteTime t) { BeginTime = t; }
    virtual void SetEndTime(TNoteTime t) { EndTime = t; }
    virtual void SetKey(std::uint8_t k) { Key = k; }
    virtual void SetTrack(std::uint8_t t) { Track = t; }

    void Init(TNoteTime begin, TNoteTime end, std::uint8_t key, std::int32_t volume,
        std::uint8_t program, std::uint8_t track, std::uint8_t channel);
    // Copies times (through the source's getters), key, volume, program, track, channel and
    // flags; not UserData.
    void Init(const TSimpleNote* s);

    // MIDI velocity 0..127 of Volume.
    int GetMidiVelocity() const;
    // The Volume stored for MIDI velocity v (the inverse the recording uses).
    static std::int32_t VolumeOfVelocity(int v);
};

// One note-on or note-off of a document note. Sounding[m] holds, in address order, the notes
// of map slot m (0 main map, 1 key map) that sound just after this event.
struct TNoteEvent {
    std::int32_t IsNoteOn = 0;
    TNote* Note = nullptr;
    TNoteTime Time = 0;
    TIndexedArray<TNote> Sounding[2];

    // Time first; at equal times a note-off comes before a note-on; then the address.
    // Negative when this event comes first.
    int CompareByTime(const TNoteEvent* other) const;
};

// A note that belongs to a document (TNotes). Its times live only in its two events; the
// inherited BeginTime and EndTime stay unused. MapPos[m] is the note's index in AllNotes of
// the main map (0) and of its key map (1).
//
// Not copyable: the document's arrays and the events' sounding lists hold its address.
// The setters need the note attached to a document; they keep the end strictly after the
// begin.
class TNote : public TSimpleNote {
public:
    TNote();
    ~TNote() override;
    TNote(const TNote&) = delete;
    TNote& operator=(const TNote&) = delete;

    TNotes* Owner = nullptr;
    TNoteEvent OnEvent;
    TNoteEvent OffEvent;
    std::int32_t MapPos[2] = { 0, 0 };

    TNoteTime GetBeginTime() const override { return OnEvent.Time; }
    TNoteTime GetEndTime() const override { return OffEvent.Time; }
    TNoteTime GetTime() const override { return OnEvent.Time; }
    TNoteTime GetDuration() const override { return OffEvent.Time - OnEvent.Time; }
    void SetTime(TNoteTime t) override;
    void SetBeginTime(TNoteTime t) override;
    void SetEndTime(TNoteTime t) override;
    void SetKey(std::uint8_t k) override;
    void SetTrack(std::uint8_t t) override;

    // Fills the fields, Owner and the events' back pointers without registering the note.
    void Init(TNotes* owner, TNoteTime begin, TNoteTime end, std::uint8_t key,
        std::int32_t volume, std::uint8_t program, std::uint8_t track, std::uint8_t channel);
    // SetEndTime(begin + d); a duration reaching past the last time ends there.
    void SetDuration(TNoteTime d)
    {
        SetEndTime(d > MaxNoteTime - GetBeginTime() ? MaxNoteTime : GetBeginTime() + d);
    }
    // Detaches the note from its document and attaches it to other.
    void SetOwner(TNotes* other);

    // Begin time first, then the address; negative when this note comes first.
    int CompareByTime(const TNote* other) const;
    // Times, Key, Volume, Program, Track, Channel and the whole Flags word (not UserData).
    bool isEqualTo(const TSimpleNote* s) const;
    void setEqualTo(const TSimpleNote* s);
};

inline TNoteTime IndexedTimeOf(const TNote* note) { return note->OnEvent.Time; }
inline TNoteTime IndexedTimeOf(const TNoteEvent* event) { return event->Time; }
