// The strike rule: a note that goes out before it is confirmed must show an attack of its own.
// A struck note's key climbs steeply from where it starts; a ghost of a sounding tone, or a
// flicker of a note already heard, comes from energy that was there before.

#include "cleanup/StreamingCleanup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The frames before the onset the climb is measured from.
constexpr std::int64_t kBaseFrames = 8;
// Energy below this counts as this (a silent key).
constexpr float kFloor = 1e-9f;

} // namespace

bool StreamingCleanup::lacksStrike(int key, const Note& n) const noexcept
{
    if (!(settings.strikeDb > 0) || n.struck || confirmed(n))
        return false;
    // From the lowest energy shortly before the onset (where the onset correction dates it; the
    // detector decides low notes late) to the highest since. Before the first frame (the start,
    // or a reset) the key was silent.
    const std::int64_t onset = n.rawStart - onsetDelay[static_cast<std::size_t>(key)];
    float base = std::numeric_limits<float>::max();
    for (std::int64_t f = onset - kBaseFrames; f < onset; ++f)
        if (f < 0 || kept(f))
            base = std::min(base, energyAt(f, key));
    float peak = 0.0f;
    for (std::int64_t f = onset; f <= inputFrame; ++f)
        peak = std::max(peak, energyAt(f, key));
    return 10.0 * std::log10(std::max(peak, kFloor) / std::max(base, kFloor)) < settings.strikeDb;
}
