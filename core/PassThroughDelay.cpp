#include "core/PassThroughDelay.h"

#include <algorithm>
#include <cstring>

void PassThroughDelay::prepare(int maxDelay)
{
    maxDelaySamples = std::max(maxDelay, 0);
    std::size_t size = 1;
    while (size < static_cast<std::size_t>(maxDelaySamples) + kPiece + 1)
        size <<= 1;
    ring.reset(new float[size]());
    ringMask = size - 1;
    written = 0;
    target = previous = fadeLeft = 0;
}

void PassThroughDelay::setDelay(int samples) noexcept
{
    samples = std::clamp(samples, 0, maxDelaySamples);
    if (samples == target)
        return;
    // Before any audio has passed there is nothing to fade from.
    if (written == 0) {
        target = previous = samples;
        return;
    }
    // A change during a fade starts from what is heard now: the delay being faded in.
    previous = target;
    target = samples;
    fadeLeft = kFadeSamples;
}

float PassThroughDelay::tapAt(std::size_t position, int delaySamples) const noexcept
{
    return ring[(position - static_cast<std::size_t>(delaySamples)) & ringMask];
}

void PassThroughDelay::process(const float* in, float* out, long n, bool adding) noexcept
{
    if (!ring || !in || !out || n <= 0)
        return;
    for (long done = 0; done < n; done += kPiece) {
        const long piece = std::min(kPiece, n - done);
        const std::size_t first = written;
        for (long i = 0; i < piece; ++i)
            ring[(first + static_cast<std::size_t>(i)) & ringMask] = in[done + i];
        written += static_cast<std::size_t>(piece);
        if (target == 0 && fadeLeft == 0) {
            if (adding)
                for (long i = 0; i < piece; ++i)
                    out[done + i] += ring[(first + static_cast<std::size_t>(i)) & ringMask];
            else if (out + done != in + done)
                std::memmove(out + done, in + done, static_cast<std::size_t>(piece) * sizeof(float));
            continue;
        }
        for (long i = 0; i < piece; ++i) {
            const std::size_t at = first + static_cast<std::size_t>(i);
            float sample = tapAt(at, target);
            if (fadeLeft > 0) {
                const float t = static_cast<float>(kFadeSamples - fadeLeft) / kFadeSamples;
                sample = tapAt(at, previous) * (1.0f - t) + sample * t;
                --fadeLeft;
            }
            out[done + i] = adding ? out[done + i] + sample : sample;
        }
    }
}
