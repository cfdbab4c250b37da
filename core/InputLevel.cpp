#include "core/InputLevel.h"

#include <cmath>

void InputLevel::prepare(int sampleRate) noexcept
{
    releasePerSample = -kReleaseDbPerSecond / 20.0 * std::log(10.0) / (sampleRate > 0 ? sampleRate : 1);
    target = static_cast<float>(std::pow(10.0, kTargetDb / 20.0));
    mostGain = static_cast<float>(std::pow(10.0, kMaxGainDb / 20.0));
    peak = candidate = 0.0f;
}

float InputLevel::gainFor(const float* samples, long n) noexcept
{
    // Eight running maxima, which the compiler keeps in one vector register; NaN never wins.
    constexpr long kLanes = 8;
    float lanes[kLanes] = {};
    long i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (long j = 0; j < kLanes; ++j) {
            const float magnitude = std::fabs(samples[i + j]);
            lanes[j] = magnitude > lanes[j] ? magnitude : lanes[j];
        }
    float loudest = 0.0f;
    for (; i < n; ++i) {
        const float magnitude = std::fabs(samples[i]);
        loudest = magnitude > loudest ? magnitude : loudest;
    }
    for (const float lane : lanes)
        loudest = lane > loudest ? lane : loudest;
    const auto released = static_cast<float>(peak * std::exp(releasePerSample * static_cast<double>(n)));
    candidate = loudest > released && std::isfinite(loudest) ? loudest : released;
    return candidate * mostGain > target ? target / candidate : mostGain;
}
