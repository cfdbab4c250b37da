#include "routing/THostEventQueue.h"

#include <algorithm>

void THostEventQueue::BeginBlock() noexcept
{
    std::unique_lock hold(inboxLock, std::try_to_lock);
    if (!hold.owns_lock() || inboxCount == 0)
        return;
    // Dated at the block's start: after the messages that are already due (held back from an
    // earlier block), before those dated later in this block, in the order they were posted.
    const int room = kCapacity - count;
    const int taken = std::min(inboxCount, room);
    int at = 0;
    while (at < count && events[at].date <= 0)
        ++at;
    std::move_backward(events + at, events + count, events + count + taken);
    for (int i = 0; i < taken; ++i)
        events[at + i] = { inbox[i], 0 };
    count += taken;
    if (taken < inboxCount)
        dropped.fetch_add(
            static_cast<std::uint64_t>(inboxCount - taken), std::memory_order_relaxed);
    inboxCount = 0;
}

void THostEventQueue::Post(unsigned long word, std::int32_t date) noexcept
{
    if (count == kCapacity) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (date < 0 && !exactDates.load(std::memory_order_relaxed))
        date = 0;
    // Messages arrive almost in date order: insert from the back.
    int i = count;
    while (i > 0 && events[i - 1].date > date) {
        events[i] = events[i - 1];
        --i;
    }
    events[i] = { word, date };
    ++count;
}

void THostEventQueue::PostOutside(unsigned long word) noexcept
{
    std::lock_guard hold(inboxLock);
    if (inboxCount == kInboxCapacity) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    inbox[inboxCount++] = word;
}

int THostEventQueue::TakeBlock(std::int32_t n, Event* out, int room) noexcept
{
    const bool exact = exactDates.load(std::memory_order_relaxed);
    // A block without samples has no place for an event.
    if (!exact && n <= 0)
        return 0;
    int taken = 0;
    while (taken < count && taken < room && (exact || events[taken].date < n)) {
        const Event& e = events[taken];
        out[taken] = { e.word, exact || e.date > 0 ? e.date : 0 };
        ++taken;
    }
    // The rest moves to the front, dated from the next block's start. The order stays sorted:
    // every date drops by the same amount.
    const std::int32_t shift = n > 0 ? n : 0;
    for (int i = taken; i < count; ++i) {
        const std::int32_t date = events[i].date - shift;
        events[i - taken] = { events[i].word, date < 0 && !exact ? 0 : date };
    }
    count -= taken;
    return taken;
}
