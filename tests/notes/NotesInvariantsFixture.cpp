/*
 * Test helpers that check a note document's indexes against its notes, build a fixed example
 * document, and compare two documents by value. MapInvariantsHold checks one TNoteMap against a
 * given set of notes. DocumentInvariantsHold runs that check on the document itself as the main
 * map with every note, and then on each of the 256 key maps with only the notes of that Key.
 * DocumentsEqual pairs notes by value rather than by position. Each helper stops at the first
 * broken rule and returns an AssertionResult whose message names it.
 */
#include "NotesInvariantsFixture.h"

#include <algorithm>
#include <functional>
#include <set>

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

AssertionResult MapInvariantsHold(const TNoteMap& map, const std::vector<TNote*>& notes)
{
    // A note sits in more than one map at once, so it keeps one position per map slot, and each
    // event keeps one Sounding list per slot; m picks this map's entry.
    const int m = map.MapSlot;
    // The size check and the expected-and-unrepeated check in the loop together make AllNotes
    // exactly the given notes, each once, in some order.
    if (map.AllNotes.size() != notes.size())
        return AssertionFailure() << "AllNotes has " << map.AllNotes.size() << " notes, expected "
                                  << notes.size();
    // Each note owns an OnEvent and an OffEvent. With this count, and with each event below being
    // distinct and its own note's member, every note's two events are present.
    if (map.Events.size() != 2 * notes.size())
        return AssertionFailure() << "Events has " << map.Events.size() << " events";
    std::set<const TNote*> expected(notes.begin(), notes.end());
    std::set<const TNote*> seen;
    for (std::size_t i = 0; i < map.AllNotes.size(); ++i) {
        const TNote* note = map.AllNotes[i];
        if (!expected.count(note) || !seen.insert(note).second)
            return AssertionFailure() << "AllNotes[" << i << "] is unexpected or repeated";
        // Position lookups through MapPos[m] land on this note only if it equals the note's index
        // in AllNotes.
        if (note->MapPos[m] != int(i))
            return AssertionFailure() << "MapPos[" << m << "] of AllNotes[" << i << "] is "
                                      << note->MapPos[m];
        // A note whose end equals its begin fails, so one time unit is the shortest allowed note,
        // like the flagged note of the example (22050 to 22051).
        if (note->GetEndTime() <= note->GetBeginTime())
            return AssertionFailure() << "note " << i << " ends at " << note->GetEndTime()
                                      << " but begins at " << note->GetBeginTime();
        // The order is strict: two neighbours that compare equal fail as well as a pair that is
        // out of order.
        if (i > 0 && map.AllNotes[i - 1]->CompareByTime(note) >= 0)
            return AssertionFailure() << "AllNotes out of order at " << i;
    }
    std::set<const TNoteEvent*> events;
    for (std::size_t j = 0; j < map.Events.size(); ++j) {
        const TNoteEvent* event = map.Events[j];
        if (!expected.count(event->Note) || !events.insert(event).second)
            return AssertionFailure() << "Events[" << j << "] is unexpected or repeated";
        // The event must be the note's embedded member itself, found by address, not an equal
        // copy.
        if (event != (event->IsNoteOn ? &event->Note->OnEvent : &event->Note->OffEvent))
            return AssertionFailure() << "Events[" << j << "] is not its note's event";
        if (j > 0 && map.Events[j - 1]->CompareByTime(event) >= 0)
            return AssertionFailure() << "Events out of order at " << j;
    }
    // Sweep the events keeping the set of notes switched on and not yet off.
    std::set<TNote*, std::less<const TNote*>> sounding;
    for (std::size_t j = 0; j < map.Events.size(); ++j) {
        const TNoteEvent* event = map.Events[j];
        // Since Events is sorted, a note-off seen before its note-on shows up as an erase that
        // removes nothing. The set is updated before the comparison, so a note-on's Sounding
        // includes its own note and a note-off's does not. For a lone note from 0 to 100, its
        // on-event holds {note} and its off-event holds {}.
        if (event->IsNoteOn)
            sounding.insert(event->Note);
        else if (sounding.erase(event->Note) != 1)
            return AssertionFailure() << "note-off at " << j << " before its note-on";
        // The set orders by pointer value, so want is in address order, the order Sounding must
        // keep; the four-iterator std::equal also fails on a length mismatch.
        std::vector<TNote*> want(sounding.begin(), sounding.end());
        const auto& have = event->Sounding[m];
        if (!std::equal(want.begin(), want.end(), have.begin(), have.end()))
            return AssertionFailure() << "Sounding[" << m << "] of event " << j << " (time "
                                      << event->Time << ") has " << have.size()
                                      << " notes, expected " << want.size();
    }
    return AssertionSuccess();
}

AssertionResult DocumentInvariantsHold(const TNotes& notes)
{
    // The main map must use slot 0 and every key map slot 1, so the MapPos and Sounding entries of
    // the two kinds never collide.
    if (notes.MapSlot != 0)
        return AssertionFailure() << "main map slot " << notes.MapSlot;
    std::vector<TNote*> all(notes.AllNotes.begin(), notes.AllNotes.end());
    if (auto result = MapInvariantsHold(notes, all); !result)
        return AssertionFailure() << "main map: " << result.message();
    // Key and Track are used directly as indexes into these 256 buckets.
    std::vector<std::vector<TNote*>> byKey(256);
    std::vector<int> perTrack(256, 0);
    for (TNote* note : all) {
        if (note->Owner != &notes)
            return AssertionFailure() << "a note has another owner";
        // Each key map is checked against exactly the notes of its Key, so a note filed under the
        // wrong key map is reported as unexpected there.
        byKey[note->Key].push_back(note);
        ++perTrack[note->Track];
    }
    for (int k = 0; k < 256; ++k) {
        if (notes.KeyMaps[k].MapSlot != 1)
            return AssertionFailure() << "key map " << k << " has slot " << notes.KeyMaps[k].MapSlot;
        if (auto result = MapInvariantsHold(notes.KeyMaps[k], byKey[k]); !result)
            return AssertionFailure() << "key map " << k << ": " << result.message();
    }
    // Track 0 must hold no notes.
    if (perTrack[0] != 0)
        return AssertionFailure() << "notes on track 0";
    return AssertionSuccess();
}

void FillExampleDocument(TNotes& notes)
{
    notes.Copyright = "Created with TAVI VST plugin";
    notes.Tempo = 96.5;
    notes.Numerator = 3;
    notes.DenominatorPower = 3;
    notes.KeySharps = -2;
    notes.KeyMinor = 1;
    notes.InsertNote(0, 22050, 36, 0, 255, 1, 1);
    notes.InsertNote(11025, 33075, 40, -624, 0, 1, 1);
    notes.InsertNote(22050, 44100, 43, -1200, 40, 2, 10);
    TNote* flagged = notes.InsertNote(22050, 22051, 252, 5, 128, 2, 16);
    flagged->Flags = TNoteFlags::EnabledFlag | TNoteFlags::SkippedFlag;
    TNote* excluded = notes.InsertNote(44100, 66150, 0, -2000, 127, 3, 2);
    excluded->Flags = TNoteFlags::ExcludedFlag | TNoteFlags::MarkedFlag;
    notes.Tracks[1].Name = "Piano";
    notes.Tracks[2].Name = "Strings";
    // Each bar is inserted with number 0; the bar map assigns consecutive numbers itself, as
    // TBarsTest shows.
    notes.Bars.InsertBar(TBar(0, TBarInfo { 0, 3 }));
    notes.Bars.InsertBar(TBar(33075, TBarInfo { 0, 3 }));
    notes.Bars.InsertBar(TBar(66150, TBarInfo { 0, 4 }));
}

AssertionResult DocumentsEqual(const TNotes& a, const TNotes& b)
{
    // Equal sizes let the pairwise loop below index both sorted lists.
    if (a.AllNotes.size() != b.AllNotes.size())
        return AssertionFailure() << a.AllNotes.size() << " notes vs " << b.AllNotes.size();
    // Note order breaks ties by address, so pair the notes by their values instead.
    auto key = [](const TNote* n) {
        // The tuple has every field DocumentsEqual compares except through isEqualTo, so sorting
        // both lists by it puts notes with equal values at the same index.
        return std::tuple(n->GetBeginTime(), n->GetEndTime(), n->Key, n->Volume, n->Program,
            n->Track, n->Channel, n->Flags);
    };
    std::vector<const TNote*> left(a.AllNotes.begin(), a.AllNotes.end());
    std::vector<const TNote*> right(b.AllNotes.begin(), b.AllNotes.end());
    auto byValue = [&](const TNote* x, const TNote* y) { return key(x) < key(y); };
    std::sort(left.begin(), left.end(), byValue);
    std::sort(right.begin(), right.end(), byValue);
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!left[i]->isEqualTo(right[i]))
            return AssertionFailure() << "note " << i << " differs";
    // Tempo is compared with exact double equality. This holds after a round trip because the
    // stream encodes doubles exactly.
    if (a.Copyright != b.Copyright || a.Tempo != b.Tempo || a.Numerator != b.Numerator
        || a.DenominatorPower != b.DenominatorPower || a.KeySharps != b.KeySharps
        || a.KeyMinor != b.KeyMinor)
        return AssertionFailure() << "header fields differ";
    // Casting to the standard base types uses their operator==, which compares track count and
    // each TTrackInfo, and for bars each start time and TBarInfo.
    if (static_cast<const std::vector<TTrackInfo>&>(a.Tracks)
        != static_cast<const std::vector<TTrackInfo>&>(b.Tracks))
        return AssertionFailure() << "track tables differ";
    if (static_cast<const std::map<TNoteTime, TBarInfo>&>(a.Bars)
        != static_cast<const std::map<TNoteTime, TBarInfo>&>(b.Bars))
        return AssertionFailure() << "bars differ";
    return AssertionSuccess();
}
