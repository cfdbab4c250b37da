// The message queue between the senders and the JACK process callback, without JACK: several
// threads send at once while one thread reads, as the audio thread, the owner's thread and a
// second plug-in instance do against the process callback.

#include "routing/MIDIUtilQueue.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(MIDIUtilQueueThreadsTest, EveryMessageArrivesOnceWholeAndInEachSendersOrder)
{
    constexpr int kSenders = 3;
    constexpr int kMessages = 5000;
    TMidiMessageQueue queue(64); // small, so that senders often find it full
    std::atomic<int> sendersDone { 0 };

    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender)
        senders.emplace_back([&, sender] {
            for (int i = 0; i < kMessages; ++i) {
                // Sender, then the count in two bytes, then a check byte; lengths vary.
                const unsigned char message[5] = { static_cast<unsigned char>(sender),
                    static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i & 0xFF),
                    static_cast<unsigned char>((sender + i) & 0x7F), 0x55 };
                const std::size_t length = 4 + i % 2;
                while (!queue.push(message, length))
                    std::this_thread::yield();
            }
            ++sendersDone;
        });

    std::vector<int> next(kSenders, 0);
    bool whole = true;
    const auto read = [&](const unsigned char* data, std::size_t length) {
        const int sender = data[0];
        const int i = data[1] << 8 | data[2];
        whole = whole && sender < kSenders && i == next[sender]
            && length == static_cast<std::size_t>(4 + i % 2) && data[3] == ((sender + i) & 0x7F)
            && (length == 4 || data[4] == 0x55);
        if (sender < kSenders)
            next[sender] = i + 1;
        return true;
    };
    while (sendersDone.load() < kSenders)
        queue.drain(read);
    queue.drain(read);
    for (std::thread& sender : senders)
        sender.join();

    EXPECT_TRUE(whole);
    EXPECT_EQ(next, std::vector<int>(kSenders, kMessages));
    EXPECT_TRUE(queue.empty());
}

TEST(MIDIUtilQueueThreadsTest, AFullQueueOrATooLongMessageIsRefusedWithoutAllocating)
{
    TMidiMessageQueue queue(4);
    const unsigned char note[3] = { 0x90, 60, 100 };
    const unsigned char tooLong[TMidiMessageQueue::kMaxMessageLength + 1] = {};
    std::size_t allocations = 0;
    {
        tavi::test::AllocationCounter counter;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(queue.push(note, sizeof note));
        EXPECT_FALSE(queue.push(note, sizeof note));
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);

    // A reader that refuses a message keeps it first in the queue.
    int offered = 0;
    queue.drain([&](const unsigned char*, std::size_t) { return ++offered, false; });
    EXPECT_EQ(offered, 1);
    EXPECT_FALSE(queue.push(note, sizeof note));
    int read = 0;
    queue.drain([&](const unsigned char* data, std::size_t length) {
        EXPECT_EQ(std::vector<unsigned char>(data, data + length),
            std::vector<unsigned char>(note, note + sizeof note));
        return ++read, true;
    });
    EXPECT_EQ(read, 4);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.push(tooLong, sizeof tooLong));
    EXPECT_TRUE(queue.empty());
}

} // namespace
