// The queue of MIDI messages for the host: dates inside the block, time order, held events,
// messages from other threads, and a delivery buffer smaller than the block's messages.

#include "routing/THostEventQueue.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Event = THostEventQueue::Event;

// TakeBlock fills at most `room` slots for a block of `n` samples and returns how many it wrote;
// the vector is trimmed to that count.
std::vector<Event> take(THostEventQueue& queue, std::int32_t n, int room = 64)
{
    std::vector<Event> out(static_cast<std::size_t>(room));
    out.resize(static_cast<std::size_t>(queue.TakeBlock(n, out.data(), room)));
    return out;
}

std::vector<std::pair<unsigned long, std::int32_t>> pairs(const std::vector<Event>& events)
{
    std::vector<std::pair<unsigned long, std::int32_t>> result;
    for (const Event& e : events)
        result.emplace_back(e.word, e.date);
    return result;
}

using Pairs = std::vector<std::pair<unsigned long, std::int32_t>>;

// Dates below zero are clamped to 0, and events sharing a date keep the order they were posted: 2
// before 4, and 3 before 5.
TEST(THostEventQueue, DatesBeforeTheBlockGoOutAtZeroInTheOrderTheyArose)
{
    auto queue = std::make_unique<THostEventQueue>();
    queue->Post(1, 300);
    queue->Post(2, -2779); // latency-corrected into an earlier block
    queue->Post(3, 100);
    queue->Post(4, -10);
    queue->Post(5, 100);
    EXPECT_EQ(pairs(take(*queue, 512)),
        (Pairs { { 2, 0 }, { 4, 0 }, { 3, 100 }, { 5, 100 }, { 1, 300 } }));
    EXPECT_EQ(queue->Pending(), 0);
}

// An event dated past the block's end is held and re-dated by one block length each time it is
// carried over.
TEST(THostEventQueue, EventsPastTheBlockWaitForTheBlockTheyFallIn)
{
    auto queue = std::make_unique<THostEventQueue>();
    queue->Post(1, 600);
    queue->Post(2, 1100);
    queue->Post(3, 200);
    EXPECT_EQ(pairs(take(*queue, 512)), (Pairs { { 3, 200 } }));
    // 600 − 512 = 88.
    EXPECT_EQ(pairs(take(*queue, 512)), (Pairs { { 1, 88 } }));
    queue->Post(4, 50); // the new block's own event, earlier than the held one
    // 1100 − 2 × 512 = 76, which sorts after the new event at 50.
    EXPECT_EQ(pairs(take(*queue, 512)), (Pairs { { 4, 50 }, { 2, 76 } }));
}

// PostOutside messages sit in an inbox that only BeginBlock moves into the queue; they then go out
// at date 0, ahead of the block's own clamped event and the held one.
TEST(THostEventQueue, MessagesFromOtherThreadsOpenTheNextBlock)
{
    auto queue = std::make_unique<THostEventQueue>();
    queue->Post(1, 700); // held into the next block, at 188
    EXPECT_TRUE(take(*queue, 512).empty());
    queue->PostOutside(0xC0);
    queue->PostOutside(0x80);
    EXPECT_EQ(queue->Pending(), 1) << "only at the start of a block";
    queue->BeginBlock();
    queue->Post(2, -5);
    EXPECT_EQ(pairs(take(*queue, 512)), (Pairs { { 0xC0, 0 }, { 0x80, 0 }, { 2, 0 }, { 1, 188 } }));
}

// With room for three, the rest stay queued and leave first in the next block, clamped to 0, ahead
// of that block's own event at 5.
TEST(THostEventQueue, WhatDoesNotFitGoesOutFirstInTheNextBlock)
{
    auto queue = std::make_unique<THostEventQueue>();
    for (unsigned long i = 0; i < 5; ++i)
        queue->Post(i, static_cast<std::int32_t>(10 * i));
    EXPECT_EQ(pairs(take(*queue, 64, 3)), (Pairs { { 0, 0 }, { 1, 10 }, { 2, 20 } }));
    queue->BeginBlock();
    queue->Post(9, 5);
    EXPECT_EQ(pairs(take(*queue, 64, 3)), (Pairs { { 3, 0 }, { 4, 0 }, { 9, 5 } }));
}

// With exact dates, neither the negative date nor the one past the block is changed, though time
// order still holds.
TEST(THostEventQueue, ExactDatesAreKeptOutsideTheBlock)
{
    auto queue = std::make_unique<THostEventQueue>();
    queue->SetExactDates(true);
    queue->Post(1, 600);
    queue->Post(2, -2779);
    EXPECT_EQ(pairs(take(*queue, 512)), (Pairs { { 2, -2779 }, { 1, 600 } }));
}

// A block of zero samples delivers nothing and keeps the event for the next block.
TEST(THostEventQueue, ZeroLengthBlockKeepsEverything)
{
    auto queue = std::make_unique<THostEventQueue>();
    queue->Post(1, -3);
    EXPECT_TRUE(take(*queue, 0).empty());
    EXPECT_EQ(pairs(take(*queue, 16)), (Pairs { { 1, 0 } }));
}

// Three posts beyond kCapacity are dropped. Two inbox messages beyond kInboxCapacity are dropped,
// and BeginBlock then cannot fit any inbox message into the full queue, so every one of those is
// dropped too.
TEST(THostEventQueue, FullQueueDropsAndCountsWithoutAllocating)
{
    auto queue = std::make_unique<THostEventQueue>();
    tavi::test::AllocationCounter counter;
    for (int i = 0; i < THostEventQueue::kCapacity + 3; ++i)
        queue->Post(static_cast<unsigned long>(i), i % 512);
    for (int i = 0; i < THostEventQueue::kInboxCapacity + 2; ++i)
        queue->PostOutside(1);
    queue->BeginBlock();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(queue->Pending(), THostEventQueue::kCapacity);
    EXPECT_EQ(
        queue->Dropped(), 3u + 2u + static_cast<std::uint64_t>(THostEventQueue::kInboxCapacity));
}

} // namespace
