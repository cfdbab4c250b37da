#pragma once

#include <vector>

// Turns per-note intensities into the level bytes of the editor's level display: 254 at the
// smoothed maximum, one step down for every 1/70 of a natural-log unit below it, 0 for a
// silent note, 255 for a sounding note. Returns the new smoothed maximum:
// smoothed * 0.93 + ln(max(largest intensity, 0.000001)) * 0.07. Resizes levels to n.
// Not for the audio thread (resizing may allocate).
float computeLevelBytes(const float* intensities, const bool* states, int n, float smoothedMax,
    std::vector<unsigned char>& levels);
