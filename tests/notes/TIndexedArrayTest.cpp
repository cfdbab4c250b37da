// The sorted pointer arrays under the note maps, the reference-counted holder, and the
// operand types the stream operators accept.

#include "notes/TBaseStream.h"
#include "notes/TNote.h"
#include "notes/TSerial.h"
#include "notes/TMemStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Notes that only carry begin times, in one array so that address order is known.
struct Pool {
    // Every note lives in one std::array, so a higher index always means a higher address. The
    // tie-break and address-order checks below rely on this. Slots with no listed time keep their
    // default times.
    std::array<TNote, 8> notes;
    // Each listed time goes into the on-event of the next slot, starting at slot 0. Off events and
    // all other fields keep their defaults.
    explicit Pool(std::initializer_list<TNoteTime> times)
    {
        std::size_t i = 0;
        for (TNoteTime t : times)
            notes[i++].OnEvent.Time = t;
    }
    TNote* operator[](std::size_t i) { return &notes[i]; }
};

TEST(TIndexedArray, InsertsInNoteOrderAndOnlyOnce)
{
    // Trace of the expected indices. 30 goes to 0. 10 goes before it, at 0. 40 follows [10, 30] at
    // 2. 20 falls between them at 1. The second 10 ties with pool[1] on time, and its higher
    // address puts it at 1, just after pool[1].
    Pool pool({ 30, 10, 20, 10, 40 });
    TIndexedArray<TNote> array;
    EXPECT_EQ(array.Insert(pool[0]), 0); // 30
    EXPECT_EQ(array.Insert(pool[1]), 0); // 10
    EXPECT_EQ(array.Insert(pool[4]), 2); // 40 appended
    EXPECT_EQ(array.Insert(pool[2]), 1); // 20 between
    EXPECT_EQ(array.Insert(pool[3]), 1); // second 10: equal times by address, after pool[1]
    // Inserting a pointer that is already present must leave the size alone. It must also return
    // the slot the pointer already holds, and IndexOf must agree with that slot.
    for (std::size_t i = 0; i < 5; ++i) {
        TNote* again = pool[i];
        std::size_t before = array.size();
        int index = array.Insert(again);
        EXPECT_EQ(array.size(), before);
        EXPECT_EQ(array[std::size_t(index)], again);
        EXPECT_EQ(array.IndexOf(again), index);
    }
    EXPECT_EQ(std::vector<TNote*>(array.begin(), array.end()),
        std::vector<TNote*>({ pool[1], pool[3], pool[2], pool[0], pool[4] }));
    // pool[5] was never inserted, so IndexOf reports -1.
    EXPECT_EQ(array.IndexOf(pool[5]), -1);
}

TEST(TIndexedArray, FindsTheLastElementAtOrBeforeATime)
{
    Pool pool({ 10, 20, 20, 40 });
    TIndexedArray<TNote> array;
    for (std::size_t i = 0; i < 4; ++i)
        array.Insert(pool[i]);
    struct Case {
        TNoteTime t;
        int index;
    };
    // IndexAtTime gives the last index whose time is at or before t. With times 10, 20, 20, 40, t
    // = 19 gives 0 and t = 20 gives 2, the later of the two equal times. Any t below 10 gives -1.
    for (const Case& c : { Case { 0, -1 }, Case { 9, -1 }, Case { 10, 0 }, Case { 19, 0 },
             Case { 20, 2 }, Case { 39, 2 }, Case { 40, 3 }, Case { MaxNoteTime, 3 } })
        EXPECT_EQ(array.IndexAtTime(c.t), c.index) << c.t;
    // An empty array has no element at or before any time, so the answer is -1.
    EXPECT_EQ(TIndexedArray<TNote>().IndexAtTime(5), -1);
}

TEST(TIndexedArray, AddressOrderForSoundingLists)
{
    Pool pool({ 50, 40, 30, 20 });
    TIndexedArray<TNote> list;
    // The underscore methods order by pointer address and ignore time. Begin times fall as the
    // index rises, yet the result is in index order. The second insert of pool[2] is a duplicate
    // and adds nothing, which leaves four entries.
    for (std::size_t i : { 2u, 0u, 3u, 1u, 2u })
        list.Insert_(pool[i]);
    EXPECT_EQ(std::vector<TNote*>(list.begin(), list.end()),
        std::vector<TNote*>({ pool[0], pool[1], pool[2], pool[3] }));
    EXPECT_EQ(list.IndexOf_(pool[3]), 3);
    EXPECT_EQ(list.IndexOf_(pool[4]), -1);
    // Remove_ returns true only when the pointer was present. The repeated call therefore fails
    // and the size stays at 3.
    EXPECT_TRUE(list.Remove_(pool[1]));
    EXPECT_FALSE(list.Remove_(pool[1]));
    EXPECT_EQ(list.size(), 3u);
}

TEST(TIndexedArray, CorrectPlaceOfMovesAChangedElement)
{
    Pool pool({ 10, 20, 30, 40, 50 });
    TIndexedArray<TNote> array;
    for (std::size_t i = 0; i < 5; ++i)
        array.Insert(pool[i]);
    // CorrectPlaceOf takes a position, re-sorts that one element after its time changed, and
    // returns the new position. Here 20 becomes 45 at position 1, so it moves past 30 and 40 to
    // position 3.
    pool[1]->OnEvent.Time = 45;
    EXPECT_EQ(array.CorrectPlaceOf(1), 3);
    // The array is now [p0, p2, p3, p1, p4]. The last element drops to time 0 and moves to the
    // front.
    pool[4]->OnEvent.Time = 0;
    EXPECT_EQ(array.CorrectPlaceOf(4), 0);
    // pool[2] now sits at position 2, and time 31 still lies between its neighbours 10 and 40. Its
    // position does not change.
    pool[2]->OnEvent.Time = 31;
    EXPECT_EQ(array.CorrectPlaceOf(2), 2);
    EXPECT_EQ(std::vector<TNote*>(array.begin(), array.end()),
        std::vector<TNote*>({ pool[4], pool[0], pool[2], pool[3], pool[1] }));
}

TEST(TNoteEvent, OffComesBeforeOnAtEqualTimes)
{
    TNote a;
    TNote b;
    a.OnEvent.Time = 10;
    b.OffEvent.Time = 10;
    // At equal times an off event sorts before an on event, whichever note each belongs to.
    EXPECT_LT(b.OffEvent.CompareByTime(&a.OnEvent), 0);
    EXPECT_GT(a.OnEvent.CompareByTime(&b.OffEvent), 0);
    // Times far apart compare by value, not by a wrapped difference.
    a.OnEvent.Time = 0;
    // The difference 0 - 0xC0000000 taken in 32 bits wraps to 0x40000000, which is positive. A
    // comparison built on that difference would wrongly put a after b.
    b.OnEvent.Time = 0xC0000000u;
    EXPECT_LT(a.OnEvent.CompareByTime(&b.OnEvent), 0);
    // The note-level comparison must give the same order as the on-event comparison in both
    // directions.
    EXPECT_LT(a.CompareByTime(&b), 0);
    EXPECT_GT(b.CompareByTime(&a), 0);
}

// Each Counted constructor adds one and each destructor subtracts one. The value is the number of
// Counted objects still alive.
int liveObjects = 0;

// A serializable object whose read and write do nothing. It exists only so its lifetime can be
// counted.
struct Counted : TSerial {
    Counted() { ++liveObjects; }
    ~Counted() override { --liveObjects; }
    void ReadFrom(TBaseStream&) override { }
    void WriteTo(TBaseStream&) const override { }
};

TEST(TPtr, DeletesTheObjectWithTheLastHolder)
{
    {
        std::vector<char> bytes;
        TMemStream stream(bytes);
        // UseCount counts the holders that share one object. Copy construction and copy assignment
        // each add one, and the end of the inner scope drops the count back to 1.
        TPtr<TSerial> first(new Counted);
        {
            TPtr<TSerial> second = first;
            EXPECT_EQ(first.UseCount(), 2);
            TPtr<TSerial> third;
            third = second;
            EXPECT_EQ(first.UseCount(), 3);
        }
        EXPECT_EQ(first.UseCount(), 1);
        // The stream's SharedObjects list becomes a second holder. The object survives until both
        // first and the stream have been destroyed at the end of the block.
        stream.SharedObjects.emplace_back("shared", first);
        EXPECT_EQ(liveObjects, 1);
    }
    // The stream's holders went with the stream.
    EXPECT_EQ(liveObjects, 0);
}

// The operators take only operands whose width is fixed on every machine.
template <class T>
constexpr bool Writable = requires(TBaseStream& s, T v) { s << v; };
// The reading counterpart of Writable. It checks whether operator>> accepts a reference to T.
template <class T>
constexpr bool Readable = requires(TBaseStream& s, T& v) { s >> v; };
// The fixed-width unsigned integers, unsigned long long, float, double and std::string must all
// satisfy the requires-expression.
static_assert(Writable<std::uint8_t> && Writable<std::uint16_t> && Writable<std::uint32_t>
    && Writable<unsigned long long> && Writable<float> && Writable<double>
    && Writable<std::string>);
// These operand types must fail the requires-expression, so a stream expression using one of them
// does not compile.
static_assert(!Writable<int> && !Writable<unsigned long> && !Writable<char> && !Writable<bool>
    && !Writable<long> && !Writable<const char*>);
// Reading is limited in the same way as writing.
static_assert(Readable<std::uint32_t> && !Readable<unsigned long> && !Readable<int>);

} // namespace
