// The bar map: numbering, clean-up before the MIDI export and the stream form.

#include "notes/TBars.h"
#include "notes/TMemStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Bar {
    TNoteTime start;
    std::uint32_t number;
    std::uint32_t beats;
    bool operator==(const Bar&) const = default;
};

std::vector<Bar> List(const TBars& bars)
{
    std::vector<Bar> list;
    for (const auto& [start, info] : bars)
        list.push_back({ start, info.Number, info.Beats });
    return list;
}

std::vector<TNoteTime> Starts(const TBars& bars)
{
    std::vector<TNoteTime> starts;
    for (const auto& bar : bars)
        starts.push_back(bar.first);
    return starts;
}

TBars BarsAt(std::initializer_list<TNoteTime> starts, std::uint32_t beats = 4)
{
    TBars bars;
    for (TNoteTime start : starts)
        bars.InsertBar(TBar(start, TBarInfo { 0, beats }));
    return bars;
}

std::ostream& operator<<(std::ostream& out, const Bar& bar)
{
    return out << "{" << bar.start << " #" << bar.number << " " << bar.beats << "}";
}

TEST(TBars, InsertAndDeleteKeepNumbersConsecutive)
{
    TBars bars;
    bars.InsertBar(TBar(1000, TBarInfo { 0, 4 }));
    EXPECT_EQ(List(bars), std::vector<Bar>({ { 1000, 1, 4 } }));
    bars.InsertBar(TBar(3000, TBarInfo { 0, 3 }));
    // Before the first bar: takes the old first number, later numbers shift up.
    bars.InsertBar(TBar(500, TBarInfo { 0, 2 }));
    EXPECT_EQ(List(bars), std::vector<Bar>({ { 500, 1, 2 }, { 1000, 2, 4 }, { 3000, 3, 3 } }));
    // An existing start changes nothing, not even the beats.
    bars.InsertBar(TBar(1000, TBarInfo { 0, 7 }));
    EXPECT_EQ(bars.at(1000).Beats, 4u);
    bars.ReplaceBar(TBar(1000, TBarInfo {}), TBar(1000, TBarInfo { 0, 7 }));
    EXPECT_EQ(bars.at(1000).Beats, 7u);
    bars.DeleteBar(TBar(999, TBarInfo {}));
    EXPECT_EQ(bars.size(), 3u);
    bars.DeleteBar(TBar(500, TBarInfo {}));
    EXPECT_EQ(List(bars), std::vector<Bar>({ { 1000, 1, 7 }, { 3000, 2, 3 } }));
    bars.MoveBar(3000, 200);
    EXPECT_EQ(List(bars), std::vector<Bar>({ { 200, 1, 3 }, { 1000, 2, 7 } }));
    bars.MoveBar(4444, 1);
    EXPECT_EQ(bars.size(), 2u);
}

TEST(TBars, GetBarsTakesTheBarsAroundASpan)
{
    TBars bars = BarsAt({ 0, 100, 200, 300, 400 });
    EXPECT_EQ(Starts(bars.GetBars(150, 250)), std::vector<TNoteTime>({ 100, 200, 300 }));
    EXPECT_EQ(Starts(bars.GetBars(100, 100)), std::vector<TNoteTime>({ 100, 200 }));
    EXPECT_EQ(Starts(bars.GetBars(350, 5000)), std::vector<TNoteTime>({ 300, 400 }));
    TBars late = BarsAt({ 100, 200 });
    EXPECT_EQ(Starts(late.GetBars(0, 50)), std::vector<TNoteTime>({ 100 }));
    EXPECT_TRUE(bars.GetBars(400, 0).empty());
    EXPECT_TRUE(TBars().GetBars(0, 10).empty());
}

TEST(TBars, FillBarsCoversTheLengthWithTwoExtraBars)
{
    TBars bars = BarsAt({ 5 });
    bars.FillBars(100, 30, 3);
    EXPECT_EQ(List(bars),
        std::vector<Bar>({ { 0, 0, 3 }, { 30, 1, 3 }, { 60, 2, 3 }, { 90, 3, 3 }, { 120, 4, 3 } }));
    bars.FillBars(100, 0, 3);
    EXPECT_TRUE(bars.empty());
}

TEST(TBars, RemoveShortBarsKeepsBarsHalfASecondApart)
{
    TBars bars = BarsAt({ 0, 5000, 9000, 30000 });
    bars.removeShortBars();
    EXPECT_EQ(List(bars), std::vector<Bar>({ { 0, 1, 4 }, { 30000, 2, 4 } }));
    TBars edge = BarsAt({ 0, 11024, 22049 });
    edge.removeShortBars();
    EXPECT_EQ(Starts(edge), std::vector<TNoteTime>({ 0, 22049 }));
}

TEST(TBars, BarLengthInNoteTime)
{
    EXPECT_EQ(getBarLengthInSamples(120, 3, 3), 16537);
    EXPECT_EQ(getBarLengthInSamples(120, 4, 2), 44100);
    // Beyond 405 beats a 32-bit product would overflow; the length is still right.
    EXPECT_EQ(getBarLengthInSamples(120, 1000, 2), 11025000);
    EXPECT_EQ(getBarLengthInSamples(0, 4, 2), 0);
}

TEST(TBars, AdjustForMidiAddsEdgeBarsAndFillsLongGaps)
{
    TBars single = BarsAt({ 0 });
    single.adjustBarsForMIDI(4, 2, 120, 0);
    EXPECT_EQ(Starts(single), std::vector<TNoteTime>({ 0 }));

    TBars empty;
    empty.adjustBarsForMIDI(4, 2, 120, 100000);
    EXPECT_TRUE(empty.empty());

    // A bar at 0 and one at the end are added; the end is not added within 11024.
    TBars late = BarsAt({ 50000 });
    late.adjustBarsForMIDI(4, 2, 120, 61024);
    EXPECT_EQ(Starts(late), std::vector<TNoteTime>({ 0, 50000 }));
    late.adjustBarsForMIDI(4, 2, 120, 61025);
    EXPECT_EQ(Starts(late), std::vector<TNoteTime>({ 0, 50000, 61025 }));

    // At 120 and 4/4 the nominal bar is 44100 units: a 10-second gap stays, a longer one is
    // filled. The gap from the first to the second bar is never examined.
    TBars gaps = BarsAt({ 0, 1000, 1000 + 220500, 1000 + 220500 + 220501 });
    gaps.adjustBarsForMIDI(4, 2, 120, 0);
    // 220501 = 5 * 44100 + 1: with only 1 unit left over, the fifth bar is not added.
    EXPECT_EQ(Starts(gaps),
        std::vector<TNoteTime>({ 0, 1000, 221500, 265600, 309700, 353800, 442001 }));

    TBars shortOnes = BarsAt({ 0, 20000, 25000, 40000 });
    shortOnes.adjustBarsForMIDI(4, 2, 120, 40000);
    EXPECT_EQ(Starts(shortOnes), std::vector<TNoteTime>({ 0, 20000, 40000 }));
}

TEST(TBars, AdjustForMidiDoesNotFillWithBarsTooShortToKeep)
{
    // An absurd tempo makes the nominal bar 0 or a few units long; such bars would be
    // removed as too short again, so the gap stays as it is.
    for (int tempo : { 2000000000, 500000, 1000 }) {
        TBars bars = BarsAt({ 0, 100000, 2000000000 });
        bars.adjustBarsForMIDI(4, 2, tempo, 0);
        EXPECT_EQ(Starts(bars), std::vector<TNoteTime>({ 0, 100000, 2000000000 })) << tempo;
    }
}

TEST(TBars, StreamFormAddsBarsNumberedInStreamOrder)
{
    TBars bars = BarsAt({ 0, 44100, 88200 }, 3);
    std::vector<char> data;
    TMemStream stream(data);
    stream << bars;
    ASSERT_EQ(data.size(), 4u + 3 * 8);
    EXPECT_EQ(data[3], 3);

    TBars read = BarsAt({ 44100, 99999 }, 9);
    stream.Rewind();
    stream >> read;
    EXPECT_EQ(List(read),
        std::vector<Bar>({ { 0, 1, 3 }, { 44100, 1, 9 }, { 88200, 3, 3 }, { 99999, 2, 9 } }));

    std::vector<char> none = { 0, 0, 0, 0 };
    TMemStream empty(none);
    empty >> read;
    EXPECT_EQ(read.size(), 4u);

    // A count the data cannot hold is a read error, not a loop over missing bars.
    std::vector<char> absurd = { char(0x7F), char(0xFF), char(0xFF), char(0xFF), 0, 0, 0, 1 };
    TMemStream bad(absurd);
    TBars untouched;
    EXPECT_THROW(bad >> untouched, std::runtime_error);
    EXPECT_TRUE(untouched.empty());
}

} // namespace
