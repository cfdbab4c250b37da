// The velocity rule: velocities from the level the detector measured at each onset.

#include "cleanup/NoteCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest of `at(frame, key)` over the frames around the one in which the detector decided
// the note: the level peaks a little after the decision.
template <typename Level>
float largestAtOnset(const CleanNote& note, const NoteLevels& levels, std::size_t after, Level at)
{
    if (levels.empty() || !levels.hasKey(note.key))
        return 0.0f;
    const std::size_t decided = levels.decisionFrame(note.key, note.begin);
    const std::size_t ends = std::max(levels.decisionFrame(note.key, note.end), decided);
    const std::size_t first = decided >= 2 ? decided - 2 : 0;
    const std::size_t last = std::min({ decided + after, ends, levels.frames() - 1 });
    float level = 0.0f;
    for (std::size_t f = first; f <= last; ++f)
        level = std::max(level, at(f, note.key));
    return level;
}

} // namespace

float onsetLevel(const CleanNote& note, const NoteLevels& levels)
{
    return largestAtOnset(
        note, levels, 4, [&](std::size_t f, int key) { return levels.intensityAt(f, key); });
}

float onsetEnergy(const CleanNote& note, const NoteLevels& levels)
{
    // A narrow resonator takes its time to fill: up to 150 ms into the note. The bank may be
    // tuned a little off the tone (the detector follows the tuning of the music): the sum
    // with the neighbours keeps the loudness of the tone whatever the tuning.
    return largestAtOnset(note, levels, 30, [&](std::size_t f, int key) {
        float sum = levels.energyAt(f, key);
        for (const int neighbour : { key - 1, key + 1 })
            if (levels.hasKey(neighbour))
                sum += levels.energyAt(f, neighbour);
        return sum;
    });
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
        const double level = onsetEnergy(notes[i], levels);
        decibels[i] = level > 0 ? 10.0 * std::log10(level) : -1e300;
        loudest = std::max(loudest, decibels[i]);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // A key outside the levels keeps the velocity the detector gave it.
        if (!levels.hasKey(notes[i].key))
            continue;
        const double below = loudest - decibels[i];
        const double v = maxVelocity - below / rangeDb * (maxVelocity - 1);
        notes[i].velocity = std::clamp(static_cast<int>(std::lround(v)), 1, maxVelocity);
    }
}
