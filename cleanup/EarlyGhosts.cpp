// The harmonic-ghost rule for a note that goes out before it is confirmed: the detector decides a
// low note later than the ghosts on its harmonics, so with a short look-ahead the ghost comes
// before the note it would be measured against. What can be seen by then is the energy of the
// keys below it: a ghost's fundamental already rings about as loud as it, or louder. A note
// struck over a held lower tone keeps its own-attack exception.

#include "cleanup/NoteCleanup.h"
#include "cleanup/StreamingCleanup.h"

bool StreamingCleanup::isEarlyGhost(int key, const Note& upper) const noexcept
{
    if (!(earlyGhostRatio > 0) || confirmed(upper))
        return false;
    // The loudest key at a harmonic interval below, from just before the decision on.
    float loudest = 0.0f;
    int loudestKey = -1;
    for (const int interval : kHarmonicIntervals) {
        const int lowKey = key - interval;
        if (lowKey < 0)
            break;
        for (std::int64_t f = upper.rawStart - kBeforeDecision; f <= inputFrame; ++f) {
            const float energy = keyAndNeighbours(f, lowKey);
            if (energy > loudest) {
                loudest = energy;
                loudestKey = lowKey;
            }
        }
    }
    return loudestKey >= 0 && onsetEnergy(key, upper) < loudest * earlyGhostRatio
        && !struckOver(key, loudestKey, upper.rawStart);
}
