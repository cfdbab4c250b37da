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

void PassThroughDelay::copyFromRing(std::size_t from, float* out, long n, bool adding) const noexcept
{
    // At most two runs: up to the ring's end, then from its start.
    while (n > 0) {
        const std::size_t at = from & ringMask;
        const long run = std::min<long>(n, static_cast<long>(ringMask + 1 - at));
        if (adding)
            for (long i = 0; i < run; ++i)
                out[i] += ring[at + static_cast<std::size_t>(i)];
        else
            std::memcpy(out, ring.get() + at, static_cast<std::size_t>(run) * sizeof(float));
        out += run;
        from += static_cast<std::size_t>(run);
        n -= run;
    }
}

void PassThroughDelay::process(const float* in, float* out, long n, bool adding) noexcept
{
    if (!ring || !in || !out || n <= 0)
        return;
    for (long done = 0; done < n; done += kPiece) {
        const long piece = std::min(kPiece, n - done);
        const std::size_t first = written;
        for (long left = piece, from = done; left > 0;) {
            const std::size_t at = written & ringMask;
            const long run = std::min<long>(left, static_cast<long>(ringMask + 1 - at));
            std::memcpy(ring.get() + at, in + from, static_cast<std::size_t>(run) * sizeof(float));
            written += static_cast<std::size_t>(run);
            from += run;
            left -= run;
        }
        if (fadeLeft == 0) {
            copyFromRing(first - static_cast<std::size_t>(target), out + done, piece, adding);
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
