#include "core/InputLevel.h"

#include <cmath>

void InputLevel::prepare(int sampleRate) noexcept
{
    releasePerSample = std::pow(10.0, -kReleaseDbPerSecond / 20.0 / (sampleRate > 0 ? sampleRate : 1));
    reset();
}

float InputLevel::follow(const float* samples, long n) noexcept
{
    float loudest = 0.0f;
    for (long i = 0; i < n; ++i) {
        const float magnitude = std::fabs(samples[i]);
        if (magnitude > loudest) // also false for NaN
            loudest = magnitude;
    }
    const auto released = static_cast<float>(peak * std::pow(releasePerSample, static_cast<double>(n)));
    peak = loudest > released && std::isfinite(loudest) ? loudest : released;
    static const float target = static_cast<float>(std::pow(10.0, kTargetDb / 20.0));
    static const float most = static_cast<float>(std::pow(10.0, kMaxGainDb / 20.0));
    return peak * most > target ? target / peak : most;
}
