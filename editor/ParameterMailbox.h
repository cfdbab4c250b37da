#pragma once

#include "core/ParameterTable.h"

#include <atomic>

// Parameter values for the open editor that arrive on threads other than the editor's own
// (a host automating from its audio thread), kept until the editor's next idle call applies
// them. Posting never locks, waits or allocates, so the audio thread may post; only the latest
// value of each parameter is kept.
class ParameterMailbox {
public:
    static constexpr int kSize = kParamTableSize; // every parameter of the table

    ParameterMailbox()
    {
        for (int i = 0; i < kSize; ++i) {
            values[i].store(0.0f, std::memory_order_relaxed);
            pending[i].store(false, std::memory_order_relaxed);
        }
    }

    // Any thread. Indices outside 0..94 are dropped.
    void post(int index, float value) noexcept
    {
        if (index < 0 || index >= kSize)
            return;
        values[index].store(value, std::memory_order_relaxed);
        pending[index].store(true, std::memory_order_release);
        any.store(true, std::memory_order_release);
    }

    // The editor's thread: calls apply(index, value) for every parameter posted since the last
    // drain, in index order. A value posted while draining is applied now or at the next drain.
    template <class Apply> void drain(Apply&& apply)
    {
        if (!any.exchange(false, std::memory_order_acquire))
            return;
        for (int i = 0; i < kSize; ++i) {
            if (pending[i].exchange(false, std::memory_order_acquire))
                apply(i, values[i].load(std::memory_order_relaxed));
        }
    }

    // The editor's thread: forgets everything posted.
    void clear()
    {
        drain([](int, float) {});
    }

private:
    std::atomic<float> values[kSize];
    std::atomic<bool> pending[kSize];
    std::atomic<bool> any { false };
};
