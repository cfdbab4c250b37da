#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>

// Carries out output switches (opening or closing a MIDI device, switching the file output
// and writing the file) on a thread of its own, for requests made on a thread that must not
// do that work: a host's audio thread that sets a parameter. Each switch has a slot; a newer
// request for a slot replaces one not yet carried out, and slots are carried out in the order
// of their latest requests.
//
// Threads: request() from any thread, the audio thread too (never allocates or waits);
// waitIdle() and the destructor from any other thread. The apply function runs on the worker.
class OutputSwitchWorker {
public:
    static constexpr int kSlots = 4;
    using Apply = std::function<void(int slot, float value)>;

    // Starts the worker. Not on the audio thread.
    explicit OutputSwitchWorker(Apply apply);
    // Carries out what is still requested, then stops the worker.
    ~OutputSwitchWorker();
    OutputSwitchWorker(const OutputSwitchWorker&) = delete;
    OutputSwitchWorker& operator=(const OutputSwitchWorker&) = delete;

    // Asks for `slot` (0 .. kSlots - 1) to be set to `value`.
    void request(int slot, float value) noexcept;

    // Returns once every request made before the call has been carried out (and nothing is
    // being carried out).
    void waitIdle();

private:
    void run();
    // The pending slot with the oldest latest request, or -1.
    int nextSlot(float& value) noexcept;

    struct Slot {
        std::atomic<float> value { 0.0f };
        std::atomic<std::uint64_t> ticket { 0 }; // 0: nothing pending
    };

    Apply apply;
    Slot slots[kSlots];
    std::atomic<std::uint64_t> issued { 0 };
    std::counting_semaphore<> wake { 0 };
    std::atomic<bool> stopping { false };

    bool idle() const noexcept; // under doneLock

    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool applying = false; // under doneLock

    std::thread worker;
};
