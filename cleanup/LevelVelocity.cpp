// The velocity rule: velocities from the level the detector measured at each onset.

#include "cleanup/NoteCleanup.h"

#include <algorithm>
#include <cmath>

float onsetLevel(const CleanNote& note, const NoteLevels& levels)
{
    if (levels.empty() || !levels.hasKey(note.key))
        return 0.0f;
    // The level peaks a little after the detector decides; a few frames either side.
    const std::size_t decided = levels.decisionFrame(note.key, note.begin);
    const std::size_t first = decided >= 2 ? decided - 2 : 0;
    const std::size_t last = std::min(decided + 4, levels.frames() - 1);
    float level = 0.0f;
    for (std::size_t f = first; f <= last; ++f)
        level = std::max(level, levels.intensityAt(f, note.key));
    return level;
}

void setVelocities(
    std::vector<CleanNote>& notes, const NoteLevels& levels, int maxVelocity, double rangeDb)
{
    if (levels.empty() || notes.empty())
        return;
    maxVelocity = std::clamp(maxVelocity, 1, 127);
    rangeDb = std::max(rangeDb, 1.0);
    std::vector<double> decibels(notes.size(), 0.0);
    double loudest = -1e300;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Levels are energies: ten times the logarithm gives decibels.
        const double level = onsetLevel(notes[i], levels);
        decibels[i] = level > 0 ? 10.0 * std::log10(level) : -1e300;
        loudest = std::max(loudest, decibels[i]);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double below = loudest - decibels[i];
        const double v = maxVelocity - below / rangeDb * (maxVelocity - 1);
        notes[i].velocity = std::clamp(static_cast<int>(std::lround(v)), 1, maxVelocity);
    }
}
