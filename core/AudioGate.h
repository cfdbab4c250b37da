#pragma once

#include <atomic>
#include <thread>

// Keeps the audio thread out of state that another thread rebuilds (the detector for a new
// sample rate), without ever making the audio thread wait: while the gate is closed, the audio
// thread's tryEnter fails and it skips the work for that block. Closing waits for a block in
// progress to finish (at most one block).
class AudioGate {
public:
    // Audio thread: true when the gate is open; then leave() must follow.
    bool tryEnter() noexcept
    {
        int expected = 0;
        return state.compare_exchange_strong(
            expected, kInside, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void leave() noexcept { state.fetch_and(~kInside, std::memory_order_release); }

    // Any thread but the audio thread: closes the gate for the lifetime of the scope.
    class Closed {
    public:
        explicit Closed(AudioGate& gate) noexcept
            : gate(gate)
        {
            gate.state.fetch_add(kClosed, std::memory_order_acq_rel);
            while (gate.state.load(std::memory_order_acquire) & kInside)
                std::this_thread::yield();
        }
        ~Closed() { gate.state.fetch_sub(kClosed, std::memory_order_release); }
        Closed(const Closed&) = delete;
        Closed& operator=(const Closed&) = delete;

    private:
        AudioGate& gate;
    };

private:
    static constexpr int kInside = 1;
    static constexpr int kClosed = 2; // per closing scope, so that scopes may overlap
    std::atomic<int> state { 0 };
};
