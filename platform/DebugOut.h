#pragma once

// A debug output point that the code writes to where a trace might help, and that produces
// nothing: writing to it compiles to no code. Safe on any thread, the audio thread included.
class DebugOut {
public:
    // The one DebugOut of the process.
    static DebugOut& Get()
    {
        static DebugOut out;
        return out;
    }

    template <typename T> DebugOut& operator<<(const T&) noexcept { return *this; }

private:
    DebugOut() = default;
};
