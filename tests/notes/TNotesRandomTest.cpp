// Long random sequences of edits on a document, checked after every step against the map
// invariants and against a brute-force model that answers the queries by scanning all notes.

#include "NotesInvariantsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

// std::less gives a total order on pointers, unlike < between unrelated pointers. The model sorts
// sounding notes by address with it.
bool ByAddress(const TNote* a, const TNote* b) { return std::less<const TNote*>()(a, b); }

// What the queries must answer, computed from scratch over the given notes.
struct BruteForce {
    std::vector<TNote*> notes;

    // Finds notes with begin <= t < end, optionally limited to one key when key is not negative.
    // They are returned in address order.
    std::vector<TNote*> SoundingAt(TNoteTime t, int key = -1) const
    {
        std::vector<TNote*> result;
        for (TNote* n : notes)
            if ((key < 0 || n->Key == key) && n->GetBeginTime() <= t && t < n->GetEndTime())
                result.push_back(n);
        std::sort(result.begin(), result.end(), ByAddress);
        return result;
    }

    // The two ends may come in either order. The result lists the notes sounding at the lower end,
    // then the notes beginning in (a, b] in time order, so no note is listed twice.
    std::vector<TNote*> InSegment(TNoteTime a, TNoteTime b, int key = -1) const
    {
        if (a > b)
            std::swap(a, b);
        std::vector<TNote*> result = SoundingAt(a, key);
        std::vector<TNote*> later;
        for (TNote* n : notes)
            if ((key < 0 || n->Key == key) && n->GetBeginTime() > a && n->GetBeginTime() <= b)
                later.push_back(n);
        std::sort(later.begin(), later.end(),
            [](const TNote* x, const TNote* y) { return x->CompareByTime(y) < 0; });
        result.insert(result.end(), later.begin(), later.end());
        return result;
    }

    // Among the notes begun by t, keeps the greatest by CompareByTime. Ties in begin time are
    // settled the same way the document settles them.
    TNote* LatestBeginningBy(TNoteTime t) const
    {
        TNote* best = nullptr;
        for (TNote* n : notes)
            if (n->GetBeginTime() <= t && (!best || best->CompareByTime(n) < 0))
                best = n;
        return best;
    }

    // Indexed by the track byte, so all 256 possible tracks have a slot.
    std::vector<int> TrackCounts() const
    {
        std::vector<int> counts(256, 0);
        for (const TNote* n : notes)
            ++counts[n->Track];
        return counts;
    }
};

class RandomEdits : public ::testing::TestWithParam<unsigned> { };

TEST_P(RandomEdits, KeepInvariantsAndAnswerLikeABruteForceScan)
{
    // The seed comes from the test parameter, so a failing sequence replays exactly.
    std::mt19937 random(GetParam());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Few times and keys, so that equal times, equal keys and long overlaps are common.
    const int timeRange = 60;
    const int keyRange = 4;

    TNotes document;
    BruteForce model;
    auto anyNote = [&]() { return model.notes[std::size_t(pick(0, int(model.notes.size()) - 1))]; };

    for (int step = 0; step < 700; ++step) {
        // When the model is empty, the only action is an insert, so anyNote always has a note to
        // choose. Otherwise actions 0 and 1 both insert, which doubles their weight.
        int action = model.notes.empty() ? 0 : pick(0, 9);
        switch (action) {
        case 0:
        case 1: {
            TNoteTime begin = TNoteTime(pick(0, timeRange));
            TNoteTime end = TNoteTime(pick(0, timeRange + 10));
            TNote* n = document.InsertNote(begin, end, std::uint8_t(pick(0, keyRange)), pick(-3000, 0),
                std::uint8_t(pick(0, 255)), std::uint8_t(pick(1, 5)), std::uint8_t(pick(0, 17)));
            // An end at or before the begin is replaced by begin + 1.
            ASSERT_EQ(n->GetEndTime(), end <= begin ? begin + 1 : end);
            model.notes.push_back(n);
            break;
        }
        case 2: {
            TNote* n = anyNote();
            document.DetachNote(n);
            model.notes.erase(std::find(model.notes.begin(), model.notes.end(), n));
            // After DetachNote, the test itself deletes the note and drops it from the model.
            delete n;
            break;
        }
        case 3: {
            TNote* n = anyNote();
            TNoteTime end = n->GetEndTime();
            TNoteTime t = TNoteTime(pick(0, timeRange + 10));
            n->SetBeginTime(t);
            // A begin at or past the end is clamped to end - 1, and the end does not move.
            ASSERT_EQ(n->GetBeginTime(), t >= end ? end - 1 : t);
            ASSERT_EQ(n->GetEndTime(), end);
            break;
        }
        case 4: {
            TNote* n = anyNote();
            TNoteTime begin = n->GetBeginTime();
            TNoteTime t = TNoteTime(pick(0, timeRange + 10));
            n->SetEndTime(t);
            ASSERT_EQ(n->GetEndTime(), t <= begin ? begin + 1 : t);
            ASSERT_EQ(n->GetBeginTime(), begin);
            break;
        }
        case 5: {
            TNote* n = anyNote();
            // SetTime moves the whole note, so the duration read before the move must survive it.
            TNoteTime d = n->GetDuration();
            TNoteTime t = TNoteTime(pick(0, timeRange));
            n->SetTime(t);
            ASSERT_EQ(n->GetBeginTime(), t);
            ASSERT_EQ(n->GetDuration(), d);
            break;
        }
        case 6:
            anyNote()->SetKey(std::uint8_t(pick(0, keyRange)));
            break;
        case 7:
            anyNote()->SetTrack(std::uint8_t(pick(1, 5)));
            break;
        case 8:
            anyNote()->SetDuration(TNoteTime(pick(0, 20)));
            break;
        default: {
            // A note that leaves for another document and comes back keeps its values.
            TNote* n = anyNote();
            TNotes other;
            TSimpleNote before;
            before.Init(n);
            // While the note belongs to other, it must be the only note there and other's maps
            // must be consistent. The TSimpleNote snapshot then proves the move back keeps its
            // values.
            n->SetOwner(&other);
            ASSERT_TRUE(DocumentInvariantsHold(other));
            ASSERT_EQ(other.AllNotes.size(), 1u);
            n->SetOwner(&document);
            ASSERT_TRUE(n->isEqualTo(&before));
            break;
        }
        }
        ASSERT_TRUE(DocumentInvariantsHold(document)) << "after step " << step << ", action " << action;

        std::vector<int> counts = model.TrackCounts();
        // Track 0 is skipped. A track beyond the table's size must have no notes in the model.
        for (std::size_t t = 1; t < 256; ++t)
            ASSERT_EQ(t < document.Tracks.size() ? document.Tracks[t].NoteCount : 0, counts[t]);

        TNoteTime a = TNoteTime(pick(0, timeRange + 12));
        TNoteTime b = TNoteTime(pick(0, timeRange + 12));
        TNoteArray found;
        document.GetPlayingNotesAtTime(found, a);
        ASSERT_EQ(std::vector<TNote*>(found.begin(), found.end()), model.SoundingAt(a));
        found.clear();
        document.AppendPlayingNotesInSegment(found, a, b);
        ASSERT_EQ(std::vector<TNote*>(found.begin(), found.end()), model.InSegment(a, b));
        ASSERT_EQ(document.NoteAtTime(a), model.LatestBeginningBy(a));

        int k1 = pick(0, keyRange);
        int k2 = pick(0, keyRange);
        found.clear();
        document.AppendPlayingNotesInKeyRange(found, std::uint8_t(k1), std::uint8_t(k2), a, b);
        std::vector<TNote*> want;
        // The expected result runs key by key from the lower to the higher key, whichever order k1
        // and k2 came in. Each key contributes its own segment answer.
        for (int k = std::min(k1, k2); k <= std::max(k1, k2); ++k) {
            auto part = model.InSegment(a, b, k);
            want.insert(want.end(), part.begin(), part.end());
        }
        ASSERT_EQ(std::vector<TNote*>(found.begin(), found.end()), want);
    }

    // A copy holds equal notes and keeps the invariants too.
    TNotes copy;
    copy.CopyFrom(document);
    ASSERT_TRUE(DocumentInvariantsHold(copy));
    ASSERT_TRUE(DocumentsEqual(copy, document));
}

// Four fixed seeds, each running 700 steps.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomEdits, ::testing::Values(1u, 2u, 3u, 20261212u));

} // namespace
