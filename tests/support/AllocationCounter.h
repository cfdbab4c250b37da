#pragma once

#include <cstddef>

namespace tavi::test {

// Counts the heap allocations made through operator new by the current thread while an
// instance is alive. Tests use it to prove that the audio path never allocates:
//
//   AllocationCounter counter;
//   effect.processReplacing(...);
//   EXPECT_EQ(counter.count(), 0u);
//
// Only the thread that created the counter is watched, so allocations of other threads
// (a JACK client, a writer thread) do not disturb the count.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t start_;
    bool wasCounting_;
};

} // namespace tavi::test
