// The strike rule: a note that goes out before it is confirmed must show an attack of its own.
// A struck note's key climbs steeply at its onset; a ghost of a sounding tone, or a flicker of
// a note already heard, comes from energy that was there before.

#include "cleanup/StreamingCleanup.h"

namespace {

// The climb asked for grows with the key: a low key's narrow resonator fills slowly, so its
// climb over the frames measured is smaller for the same strike (measured on the tuning pieces).
constexpr double kStrikeDbPerKey = 0.15;
constexpr int kStrikeCentreKey = 60;

} // namespace

bool StreamingCleanup::lacksStrike(int key, const Note& n) const noexcept
{
    if (!(settings.strikeDb > 0) || n.struck || confirmed(n))
        return false;
    const double wanted = settings.strikeDb + kStrikeDbPerKey * (firstKey + key - kStrikeCentreKey);
    return riseDb(key, n.rawStart) < wanted;
}
