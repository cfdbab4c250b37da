// The harmonic-ghost rule: a detector that hears a rich tone often also starts notes on the
// tone's harmonics. Such a note starts while its fundamental sounds and is much weaker than it,
// or lies within it.

#include "cleanup/NoteCleanup.h"
#include "cleanup/StreamingCleanup.h"

#include <algorithm>

bool StreamingCleanup::isGhost(int key, const Note& upper) const noexcept
{
    // Lower notes count from their decision less their latency, as the detector dates them.
    constexpr double kStartToleranceMs = 200.0;
    const auto tolerance
        = static_cast<std::int64_t>(kStartToleranceMs * 0.001 * sampleRate / frameLength);
    const std::int64_t upperBegin = upper.rawStart - latencyFrames[static_cast<std::size_t>(key)];
    const float upperLevel = onsetLevel(key, upper);
    for (const int interval : kHarmonicIntervals) {
        const int lowKey = key - interval;
        if (lowKey < 0)
            continue;
        const Key& low = keys[static_cast<std::size_t>(lowKey)];
        for (int i = 0; i < low.count; ++i) {
            const Note& lower = note(lowKey, i);
            const std::int64_t lowerBegin
                = lower.rawStart - latencyFrames[static_cast<std::size_t>(lowKey)];
            if (lowerBegin > upperBegin + tolerance || lower.end <= upperBegin)
                continue;
            // Whether the upper note lies within the lower one and is shorter: known only once
            // the upper note has ended.
            const bool within = upper.end != kOpen && lower.end >= upper.end
                && (lower.end == kOpen || lower.end - lowerBegin > upper.end - upperBegin);
            const float lowerLevel = onsetLevel(lowKey, lower);
            const double ratio = lowerLevel > 0 ? upperLevel / lowerLevel : 1.0;
            const bool weak = ratio < weakRatio || (within && ratio < containedRatio);
            if (weak && !hasOwnAttack(key, upper, lowKey, lower))
                return true;
        }
    }
    return false;
}

float StreamingCleanup::onsetLevel(int key, const Note& n) const noexcept
{
    if (n.level >= 0)
        return n.level;
    float level = 0.0f;
    const std::int64_t last = std::min(n.rawStart + kLevelFrames, inputFrame);
    for (std::int64_t f = n.rawStart - kBeforeDecision; f <= last; ++f)
        level = std::max(level, intensityAt(f, key));
    return level;
}
