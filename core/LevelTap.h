#pragma once

#include <cstdint>

class TNoteRecorder;

// A host of our own (tavi) can watch every analysis frame of the plug-in: it hands a
// TaviLevelTap through the vendor-specific dispatcher request kLevelTapRequest ('TAVL',
// ptr the tap, or null to remove it; the plug-in answers 1). The plug-in then calls onFrame
// on the audio thread after each frame (every 10 ms of sound handed to the detector; none
// while the input is digitally silent) with the frame's per-note intensities and note states,
// the lowest note first. onFrame must not block; `tavi convert --picture` draws the picture
// from these frames.
struct TaviLevelTap {
    void (*onFrame)(void* user, const float* intensities, const bool* states, int count);
    void* user;
};

constexpr std::int32_t kLevelTapRequest = 0x5441564C; // 'TAVL'

// Installs tap (a copy) as a listener of the recorder, replacing any tap installed before;
// a null tap only removes it. Not on the audio thread.
void setLevelTap(TNoteRecorder& recorder, const TaviLevelTap* tap);
