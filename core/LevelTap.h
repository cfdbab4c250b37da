#pragma once

#include <cstdint>

// One analysis frame of the detector as a host sees it through the level tap: the levels of
// every bank note (MIDI key = index + 24) at the end of the frame.
struct TaviLevelFrame {
    // The end of the frame in samples from the first sample of the block being processed,
    // as the deltaFrames of the effect's MIDI events count (before their latency
    // correction): a note the frame starts comes with deltaFrames `offset - latency[note]`.
    // Samples of digital silence that the detector never heard are counted too.
    std::int32_t offset;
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
