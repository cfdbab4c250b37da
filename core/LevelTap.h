#pragma once

#include <cstdint>

// One analysis frame of the detector as a host sees it through the level tap: the levels of
// every bank note (MIDI key = index + 24) at the end of the frame.
struct TaviLevelFrame {
    // Sample position of the end of the frame, counted as the host counts the samples it
    // streamed; a note the frame starts is dated `end - latency[note]` in the host's MIDI
    // events.
    std::int64_t end;
    std::int32_t count; // bank notes
    const float* intensity; // per note: the level after unmixing harmonics (energy units)
    const float* energy; // per note: the resonator's energy before unmixing
    const bool* sounding; // per note: the detector's decision
    const std::int32_t* latency; // per note: the latency the MIDI events are corrected by
};

// What a host hands the effect with the vendor-specific request 'TAVL': a function the effect
// calls on the audio thread after every analysis frame, with the host's context. The frame's
// arrays are valid during the call only.
struct TaviLevelTap {
    void (*frame)(void* context, const TaviLevelFrame& frame);
    void* context;
};
