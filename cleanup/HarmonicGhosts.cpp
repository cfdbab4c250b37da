// The harmonic-ghost rule: a detector that hears a rich tone often also starts notes on the
// tone's harmonics. Such a note starts while its fundamental sounds and is much weaker than
// it, or lies within it.

#include "cleanup/NoteCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// A lower note counts as sounding at a note's start when it began no later than this after
// it: the detector decides low notes later than their harmonics, by up to a few frames more
// than their latency allows for.
constexpr double kStartToleranceMs = 200.0;
// A note that lies within the lower note and is shorter must be louder still: the detector
// holds a ghost as long as the tone that makes it.
constexpr double kWithinExtraDb = 6.0;

} // namespace

const std::vector<int>& harmonicIntervals()
{
    // Harmonics 2 to 12 rounded to semitones, the 11th left out (it lies between keys).
    static const std::vector<int> intervals { 12, 19, 24, 28, 31, 34, 36, 38, 40, 43 };
    return intervals;
}

void removeHarmonicGhosts(
    std::vector<CleanNote>& notes, const NoteLevels& levels, int sampleRate, double marginDb)
{
    std::stable_sort(notes.begin(), notes.end(), [](const CleanNote& a, const CleanNote& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.key < b.key;
    });
    const auto tolerance = static_cast<std::int64_t>(kStartToleranceMs * 0.001 * sampleRate);
    const bool withLevels = !levels.empty();
    const double weakRatio = std::pow(10.0, marginDb / 10.0);
    const double containedRatio = std::pow(10.0, (marginDb + kWithinExtraDb) / 10.0);
    std::vector<float> level(notes.size(), 0.0f);
    if (withLevels)
        for (std::size_t i = 0; i < notes.size(); ++i)
            level[i] = onsetLevel(notes[i], levels);

    // One sweep in order of begin: `open` holds the notes that have begun by the upper note's
    // start plus the tolerance and not yet ended by its start.
    std::vector<bool> ghost(notes.size(), false);
    std::vector<std::size_t> open;
    std::size_t next = 0;
    const auto& known = harmonicIntervals();
    for (std::size_t g = 0; g < notes.size(); ++g) {
        const CleanNote& upper = notes[g];
        for (; next < notes.size() && notes[next].begin <= upper.begin + tolerance; ++next)
            open.push_back(next);
        std::erase_if(open, [&](std::size_t f) { return notes[f].end <= upper.begin; });
        for (const std::size_t f : open) {
            const CleanNote& lower = notes[f];
            if (f == g
                || std::find(known.begin(), known.end(), upper.key - lower.key) == known.end())
                continue;
            const bool within
                = lower.end >= upper.end && lower.end - lower.begin > upper.end - upper.begin;
            const double ratio = withLevels && level[f] > 0 ? level[g] / level[f] : 1.0;
            if (withLevels ? ratio < weakRatio || (within && ratio < containedRatio) : within) {
                ghost[g] = true;
                break;
            }
        }
    }
    std::size_t i = 0;
    std::erase_if(notes, [&](const CleanNote&) { return ghost[i++]; });
}
