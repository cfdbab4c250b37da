#include "cleanup/NoteCleanup.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace {

std::int64_t samplesOf(double ms, int sampleRate)
{
    return static_cast<std::int64_t>(std::llround(ms * 0.001 * sampleRate));
}

void sortNotes(std::vector<CleanNote>& notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const CleanNote& a, const CleanNote& b) {
        return std::tie(a.begin, a.key) < std::tie(b.begin, b.key);
    });
}

// Onset shift in ms at the centre of each octave from MIDI 24 (keys 24-35 centre on 29.5):
// the median onset error of the detector's notes after the other rules, measured on the
// tuning pieces, with the sign turned.
constexpr double kOctaveShiftMs[] = { -111, -68, -23, -5, 1, -11, -11 };
constexpr int kOctaves = static_cast<int>(std::size(kOctaveShiftMs));

} // namespace

void cleanUpNotes(std::vector<CleanNote>& notes, const NoteLevels& levels, int sampleRate,
    const CleanupSettings& settings)
{
    sortNotes(notes);
    if (settings.reattackDb > 0)
        splitReattacks(notes, levels, sampleRate, settings.reattackDb, settings.minLengthMs);
    // Ghosts before short notes: a short low note still explains the ghosts on its harmonics.
    if (settings.ghosts)
        removeHarmonicGhosts(notes, levels, sampleRate, settings.ghostMarginDb);
    if (settings.minLengthMs > 0)
        removeShortNotes(notes, sampleRate, settings.minLengthMs);
    // Velocities are read at the detector's own dates, before the onsets move.
    if (settings.levelVelocities)
        setVelocities(notes, levels, settings.maxVelocity, settings.velocityRangeDb);
    if (settings.onsetCorrection != 0)
        correctOnsets(notes, sampleRate, settings.onsetCorrection);
}

void removeShortNotes(std::vector<CleanNote>& notes, int sampleRate, double minLengthMs)
{
    const std::int64_t least = samplesOf(minLengthMs, sampleRate);
    std::erase_if(notes, [&](const CleanNote& n) { return n.end - n.begin < least; });
}

double onsetShiftMs(int key)
{
    // Linear between the centres of the octaves, constant beyond the outer ones.
    const double position = (key - 29.5) / 12.0;
    if (position <= 0)
        return kOctaveShiftMs[0];
    if (position >= kOctaves - 1)
        return kOctaveShiftMs[kOctaves - 1];
    const int below = static_cast<int>(position);
    const double t = position - below;
    return kOctaveShiftMs[below] * (1 - t) + kOctaveShiftMs[below + 1] * t;
}

void correctOnsets(std::vector<CleanNote>& notes, int sampleRate, double factor)
{
    for (CleanNote& n : notes) {
        const std::int64_t moved = n.begin + samplesOf(onsetShiftMs(n.key) * factor, sampleRate);
        n.begin = std::clamp<std::int64_t>(moved, 0, std::max<std::int64_t>(n.end - 1, 0));
    }
    sortNotes(notes);
}
