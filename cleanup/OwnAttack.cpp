// The own-attack exception of the ghost rule: a melody note played on a harmonic of a held bass
// is as weak against the bass as a ghost, but it is struck: its key's energy jumps at its onset
// while the bass's stays or falls. A ghost starts with its fundamental and follows its level.

#include "cleanup/StreamingCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// The frames before a decision the rise is measured from, and the frames around the decision
// its peak is taken from.
constexpr std::int64_t kBaseFirst = 12;
constexpr std::int64_t kBaseLast = 4;
constexpr std::int64_t kPeakFirst = 2;
constexpr std::int64_t kPeakLast = 8;
// The upper note must start at least this many frames after the lower one: notes struck
// together cannot be told from a tone and its harmonic by their rise.
constexpr std::int64_t kAfterFrames = 8;
// The lower key's energy may rise by no more than this meanwhile: a key struck again makes
// ghosts that rise with it.
constexpr double kLowerStillDb = 3.0;
// Energy below this counts as this (a silent key before its first tone).
constexpr float kFloor = 1e-9f;

} // namespace

double StreamingCleanup::riseDb(int key, std::int64_t decided) const noexcept
{
    float base = 0.0f;
    bool any = false;
    for (std::int64_t f = decided - kBaseFirst; f <= decided - kBaseLast; ++f) {
        if (!kept(f))
            continue;
        base = any ? std::min(base, energyAt(f, key)) : energyAt(f, key);
        any = true;
    }
    float peak = 0.0f;
    const std::int64_t last = std::min(decided + kPeakLast, inputFrame);
    for (std::int64_t f = decided - kPeakFirst; f <= last; ++f)
        peak = std::max(peak, energyAt(f, key));
    return 10.0 * std::log10(std::max(peak, kFloor) / std::max(base, kFloor));
}

bool StreamingCleanup::hasOwnAttack(
    int key, const Note& upper, int lowKey, const Note& lower) const noexcept
{
    const std::int64_t upperBegin = upper.rawStart - latencyFrames[static_cast<std::size_t>(key)];
    const std::int64_t lowerBegin
        = lower.rawStart - latencyFrames[static_cast<std::size_t>(lowKey)];
    return upperBegin - lowerBegin >= kAfterFrames && struckOver(key, lowKey, upper.rawStart);
}

bool StreamingCleanup::struckOver(int key, int lowKey, std::int64_t decided) const noexcept
{
    if (!(settings.ownAttackDb > 0))
        return false;
    const double lowerRise = riseDb(lowKey, decided);
    return lowerRise < kLowerStillDb && riseDb(key, decided) - lowerRise >= settings.ownAttackDb;
}
