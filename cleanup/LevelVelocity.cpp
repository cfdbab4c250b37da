// The velocity rule: each note's velocity from the energy of its key at the onset, on a fixed
// scale in dB: the plug-in cannot know how loud the take will get.

#include "cleanup/StreamingCleanup.h"

#include <algorithm>
#include <cmath>

float StreamingCleanup::onsetEnergy(int key, const Note& n) const noexcept
{
    // The bank may be tuned a little off the tone: the sum with the neighbours keeps the
    // loudness of the tone whatever the tuning.
    if (n.energy >= 0)
        return n.energy;
    float level = 0.0f;
    const std::int64_t last = std::min(n.rawStart + kEnergyFrames, inputFrame);
    for (std::int64_t f = n.rawStart - kBeforeDecision; f <= last; ++f) {
        float sum = energyAt(f, key);
        if (key > 0)
            sum += energyAt(f, key - 1);
        if (key + 1 < notes)
            sum += energyAt(f, key + 1);
        level = std::max(level, sum);
    }
    return level;
}

int StreamingCleanup::velocityOf(float energy, double rangeDb) noexcept
{
    if (!(energy > 0.0f))
        return 1;
    rangeDb = std::max(rangeDb, 1.0);
    const double below = kReferenceDb - 10.0 * std::log10(static_cast<double>(energy));
    const double v = 127.0 - below / rangeDb * 126.0;
    return std::clamp(static_cast<int>(std::lround(v)), 1, 127);
}
