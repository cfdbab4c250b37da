#pragma once

#include "notes/TBars.h"
#include "notes/TNote.h"
#include "notes/TNoteArray.h"
#include "notes/TNoteMap.h"
#include "notes/TSerial.h"
#include "notes/TTracks.h"

#include <cstdint>
#include <string>

// A note document: the notes in time order (the main map), the same once more per key value
// (KeyMaps[k] indexes the notes whose Key is k), a track table, a bar map and the header
// fields of a MIDI file. The document owns its notes: InsertNote creates them, ClearAll and
// the destructor delete them.
//
// Used by one thread at a time. Every operation that takes a note trusts the caller that the
// note is attached to this document (or, for AttachNote, to none).
class TNotes : public TNoteMap, public TSerial {
public:
    static constexpr const char* cszSignature = "TNotes";
    static constexpr std::uint32_t FormatVersion = 1;

    TNotes();
    TNotes(const TNotes& other);
    TNotes& operator=(const TNotes& other);
    ~TNotes() override;

    std::string Copyright;
    double Tempo = 120.0; // quarter notes per minute
    std::uint8_t Numerator = 4;
    std::uint8_t DenominatorPower = 2; // 2 = quarter
    std::int8_t KeySharps = 0; // sharps (+) or flats (-)
    std::int32_t KeyMinor = 0; // 1 minor, 0 major
    TBars Bars;
    TTracks Tracks;
    TNoteMap KeyMaps[256];

    // Creates and attaches a note; end <= begin becomes begin + 1 (a note at the last
    // representable time starts one unit earlier). track must not be 0.
    TNote* InsertNote(TNoteTime begin, TNoteTime end, std::uint8_t key, std::int32_t volume,
        std::uint8_t program, std::uint8_t track, std::uint8_t channel);
    // Fills a detached note and registers it in the track table, its key map and the main map.
    void AttachNote(TNote* note, TNoteTime begin, TNoteTime end, std::uint8_t key,
        std::int32_t volume, std::uint8_t program, std::uint8_t track, std::uint8_t channel);
    // Unregisters the note; the caller owns it afterwards.
    void DetachNote(TNote* note);
    // InsertNote with the source's values, then its UserData and Flags.
    TNote* InsertNoteCopy(const TSimpleNote* source);
    void MergeWith(const TNoteMap& map);
    void MergeWith(const TNoteArray& array);
    // Replaces notes, header fields, tracks and bars by those of source.
    void CopyFrom(const TNotes& source);
    // Deletes every note; tracks (with their counts), bars and header fields stay.
    void ClearAll();

    void SetNoteKey(TNote* note, std::uint8_t key);
    void SetNoteTrack(TNote* note, std::uint8_t track);
    // Move one event of the note in its key map and in the main map (the TNote setters
    // decide the direction and keep the begin before the end).
    void SetNoteBeginTimeToRight(TNote* note, TNoteTime t);
    void SetNoteBeginTimeToLeft(TNote* note, TNoteTime t);
    void SetNoteEndTimeToRight(TNote* note, TNoteTime t);
    void SetNoteEndTimeToLeft(TNote* note, TNoteTime t);

    // For every key k1..k2 (swapped if k1 > k2): the key map's AppendPlayingNotesInSegment.
    void AppendPlayingNotesInKeyRange(TNoteArray& array, std::uint8_t k1, std::uint8_t k2,
        TNoteTime a, TNoteTime b) const;
    void InitIndexes();

    // The notes format, version 1. ReadFrom replaces the notes, merges the track names and
    // bars read into the existing ones and sets the header fields. Malformed data (see
    // TNotesStream.cpp) throws std::runtime_error before it can reach the model.
    void ReadFrom(TBaseStream& stream) override;
    void WriteTo(TBaseStream& stream) const override;
    void ReadFrom0(TBaseStream& stream, std::int32_t count, std::uint32_t timeBase);
};
