#include "core/OutputSwitchWorker.h"

#include <utility>

OutputSwitchWorker::OutputSwitchWorker(Apply applyFunction)
    : apply(std::move(applyFunction))
    , worker([this] { run(); })
{ }

OutputSwitchWorker::~OutputSwitchWorker()
{
    stopping.store(true, std::memory_order_release);
    wake.release();
    worker.join();
}

void OutputSwitchWorker::request(int slot, float value) noexcept
{
    if (slot < 0 || slot >= kSlots)
        return;
    const std::uint64_t ticket = issued.fetch_add(1, std::memory_order_relaxed) + 1;
    slots[slot].value.store(value, std::memory_order_relaxed);
    slots[slot].ticket.store(ticket, std::memory_order_release);
    wake.release();
}

int OutputSwitchWorker::nextSlot(float& value) noexcept
{
    int best = -1;
    std::uint64_t bestTicket = 0;
    for (int i = 0; i < kSlots; ++i) {
        const std::uint64_t t = slots[i].ticket.load(std::memory_order_acquire);
        if (t != 0 && (best < 0 || t < bestTicket)) {
            best = i;
            bestTicket = t;
        }
    }
    if (best < 0)
        return -1;
    value = slots[best].value.load(std::memory_order_relaxed);
    // A newer request that arrives meanwhile keeps its slot pending (its ticket differs).
    std::uint64_t expected = bestTicket;
    slots[best].ticket.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    return best;
}

bool OutputSwitchWorker::idle() const noexcept
{
    if (applying)
        return false;
    for (const Slot& s : slots)
        if (s.ticket.load(std::memory_order_acquire) != 0)
            return false;
    return true;
}

void OutputSwitchWorker::run()
{
    for (;;) {
        wake.acquire();
        // Read before draining: the wake that follows the stop request then drains everything
        // requested before it.
        const bool stop = stopping.load(std::memory_order_acquire);
        {
            std::lock_guard hold(doneLock);
            applying = true;
        }
        float value = 0.0f;
        int slot = 0;
        while ((slot = nextSlot(value)) >= 0) {
            try {
                apply(slot, value);
            } catch (...) {
                // A switch that failed this way changed nothing more; the worker goes on.
            }
        }
        {
            std::lock_guard hold(doneLock);
            applying = false;
        }
        doneChanged.notify_all();
        if (stop)
            return;
    }
}

void OutputSwitchWorker::waitIdle()
{
    std::unique_lock hold(doneLock);
    doneChanged.wait(hold, [&] { return idle(); });
}
