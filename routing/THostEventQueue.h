#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// The MIDI messages on their way to the host, collected per audio block so that the host gets
// all of a block's events in one delivery, from inside its process call, each dated inside the
// block and in time order: hosts drop events dated before the block, events sent outside
// processing, and (some) every delivery of a block but the last.
//
// Messages that arise on the audio thread during a block carry their latency-corrected date,
// relative to the start of that block (negative: it lies in an earlier block). Messages that
// arise on another thread (a program change when the output is attached, the notes started or
// ended when the output is switched on or off, the notes ended by a host suspend) wait in an
// inbox and go out at the start of the next block that begins after them.
//
// All storage is reserved here: nothing allocates once the queue exists. A message that finds
// the queue full is dropped and counted (thousands of messages in one block; never in practice).
class THostEventQueue {
public:
    struct Event {
        unsigned long word; // MIDI message word: status, data 1, data 2 in bits 0-23
        std::int32_t date; // samples after the start of the current block
    };

    static constexpr int kCapacity = 8192; // messages waiting on the audio side
    static constexpr int kInboxCapacity = 1024; // messages from other threads

    THostEventQueue() = default;
    THostEventQueue(const THostEventQueue&) = delete;
    THostEventQueue& operator=(const THostEventQueue&) = delete;

    // Audio thread, at the start of a block: the messages posted from other threads since the
    // last block join the queue, dated at the block's start, ahead of this block's own. Never
    // waits: when another thread is posting at this moment they join at the next block.
    void BeginBlock() noexcept;

    // Audio thread, during a block: a message dated `date` samples after the block's start.
    // Unless dates are exact, a date before the block counts as the block's start, so that
    // messages that are late keep the order in which they arose.
    void Post(unsigned long word, std::int32_t date) noexcept;

    // Any thread but the audio thread: a message for the start of the next block.
    void PostOutside(unsigned long word) noexcept;

    // Audio thread, at the end of a block of n samples: moves at most `room` messages into
    // `out` in time order and answers how many. Unless dates are exact, a message dated inside
    // the block goes out at its date and one dated at or after the block's end stays for the
    // block it falls in; with exact dates every message goes out with its date as it is
    // (outside the block too). Messages beyond `room` stay for the next block, in front of its
    // own. Dates of those that stay move to the next block.
    int TakeBlock(std::int32_t n, Event* out, int room) noexcept;

    // Whether dates are kept exact (for hosts that place events on their own timeline rather
    // than play them). Any thread; takes effect with the next message.
    void SetExactDates(bool exact) noexcept { exactDates.store(exact, std::memory_order_relaxed); }

    // Messages waiting on the audio side. Audio thread.
    int Pending() const noexcept { return count; }
    // Messages dropped because the queue or the inbox was full. Any thread.
    std::uint64_t Dropped() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    // Audio side, kept sorted by date (stable: equal dates in posting order).
    Event events[kCapacity];
    int count = 0;

    std::mutex inboxLock; // the audio thread only ever tries it
    unsigned long inbox[kInboxCapacity];
    int inboxCount = 0;

    std::atomic<std::uint64_t> dropped { 0 };
    std::atomic<bool> exactDates { false };
};
