// The re-attack rule: a key struck again while it still sounds keeps the detector's note on,
// so the second strike is lost. The key's own energy shows it: it dips and rises again.

#include "cleanup/StreamingCleanup.h"

#include <algorithm>

void StreamingCleanup::findReattack(int key) noexcept
{
    // A dip (a frame no higher than either neighbour), then within a few frames a rise well
    // above it: the key was struck again while it still sounded.
    constexpr std::int64_t kRiseFrames = 4;
    Key& k = keys[static_cast<std::size_t>(key)];
    Note* part = newest(key);
    if (!part || part->end != kOpen)
        return;
    const std::int64_t c = inputFrame;
    for (std::int64_t f = std::max(k.nextDip, c - kRiseFrames); f < c; ++f) {
        const float dip = energyAt(f, key);
        if (!kept(f - 1) || dip > energyAt(f - 1, key) || dip > energyAt(f + 1, key))
            continue;
        float peak = 0.0f;
        for (std::int64_t p = f + 1; p <= c; ++p)
            peak = std::max(peak, energyAt(p, key));
        if (peak <= dip || peak < dip * reattackFactor)
            continue;
        k.nextDip = c + 1;
        const std::int64_t split = f + k.lag;
        if (split - part->rawStart < std::max<std::int64_t>(minLength, 1) || split > c)
            return;
        const std::size_t note = static_cast<std::size_t>(key);
        const std::int64_t firstBegin = part->begin;
        part->end = std::max(split - latencyFrames[note], firstBegin + 1);
        Note* next = addNote(key);
        if (!next)
            return;
        next->rawStart = split;
        next->decided = c;
        next->struck = true;
        next->begin = split - onsetDelay[note];
        return;
    }
    k.nextDip = std::max(k.nextDip, c - kRiseFrames + 1);
}
