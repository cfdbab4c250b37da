#include "core/LevelBytes.h"

#include <cmath>

float computeLevelBytes(const float* intensities, const bool* states, int n, float smoothedMax,
    std::vector<unsigned char>& levels)
{
    if (n < 0 || !intensities)
        n = 0;
    levels.resize(static_cast<std::size_t>(n));

    float largest = 0.000001f;
    for (int i = 0; i < n; ++i) {
        if (intensities[i] > largest)
            largest = intensities[i];
    }
    const float smoothed = smoothedMax * 0.93f + std::log(largest) * 0.07f;

    for (int i = 0; i < n; ++i) {
        const float level = intensities[i];
        unsigned char byte = 0;
        if (level > 0.0f) {
            const float x = (std::log(level) - smoothed) * 70.0f + 254.0f;
            if (x < 0.0f)
                byte = 0;
            else if (x > 254.0f)
                byte = 254;
            else
                byte = static_cast<unsigned char>(x);
        }
        if (states && states[i])
            byte = 255;
        levels[static_cast<std::size_t>(i)] = byte;
    }
    return smoothed;
}
