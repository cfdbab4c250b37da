#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Two threads increment a plain counter under the section; the thread sanitizer reports any
// access that the section fails to order, and the total shows that no increment was lost.
TEST(CriticalSectionThreads, ExcludesOtherThreads)
{
    CriticalSectionID cs = nullptr;
    ASSERT_EQ(pInitCS(cs), kCSNoErr);
    long counter = 0;
    constexpr int kRounds = 20000;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            TCSLocker outer(cs);
            TCSLocker inner(cs); // re-entry while another thread waits
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2L * kRounds);
    pDeleteCS(cs);
}

// A section entered twice stays held after the first leave: another thread gets in only
// after the second.
TEST(CriticalSectionThreads, HeldUntilLastLeave)
{
    CriticalSectionID cs = nullptr;
    ASSERT_EQ(pInitCS(cs), kCSNoErr);
    std::atomic<bool> released { false };
    std::atomic<bool> waiting { false };
    bool sawRelease = false;

    pEnterCS(cs);
    pEnterCS(cs);
    std::thread other([&] {
        waiting = true;
        pEnterCS(cs);
        sawRelease = released.load();
        pLeaveCS(cs);
    });
    while (!waiting.load())
        std::this_thread::yield();
    pLeaveCS(cs);
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield(); // give the other thread every chance to get in too early
    released = true;
    pLeaveCS(cs);
    other.join();
    EXPECT_TRUE(sawRelease);
    pDeleteCS(cs);
}
