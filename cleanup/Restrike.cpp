// The restrike rule: a key struck again while it still sounds does not always dip first (the
// new strike adds to the tone still ringing), so the re-attack rule misses it. What marks a
// strike is its transient: within a few frames the energy of the keys on both sides of the
// struck one climbs steeply, while its own climbs too. A vibrato or a swell of a held tone
// moves energy between a key and its neighbours, or raises them slowly, and is left alone.

#include "cleanup/StreamingCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// The frames a strike's climb is looked for in, ending at the newest frame.
constexpr std::int64_t kClimbFrames = 3;
// The least climb of the struck key's energy (with its neighbours') over those frames.
constexpr double kOwnClimbDb = 1.0;
// A new part starts at least this long after the note's last one (repeats come 120 ms apart
// and more; onsets found so spread by a frame or two).
constexpr double kMinPartMs = 90.0;
// The onset lies this many frames before the lowest frame of the climb (the resonators answer
// late; measured on the tuning pieces).
constexpr std::int64_t kOnsetBeforeLow = 2;

double climbDb(float from, float to) noexcept
{
    constexpr float kFloor = 1e-12f;
    return 10.0 * std::log10(std::max(to, kFloor) / std::max(from, kFloor));
}

} // namespace

float StreamingCleanup::keyAndNeighbours(std::int64_t frame, int key) const noexcept
{
    float sum = energyAt(frame, key);
    if (key > 0)
        sum += energyAt(frame, key - 1);
    if (key + 1 < notes)
        sum += energyAt(frame, key + 1);
    return sum;
}

void StreamingCleanup::findRestrike(int key) noexcept
{
    Note* part = newest(key);
    if (!part || part->end != kOpen)
        return;
    const std::int64_t c = inputFrame;
    const std::int64_t from = c - kClimbFrames;
    if (!kept(from) || keyAndNeighbours(c, key) <= keyAndNeighbours(c - 1, key))
        return;
    // The climb starts from the lowest frame of the window.
    std::int64_t low = from;
    for (std::int64_t f = from + 1; f < c; ++f)
        if (keyAndNeighbours(f, key) <= keyAndNeighbours(low, key))
            low = f;
    const std::int64_t begin = low - kOnsetBeforeLow;
    const auto minPart = static_cast<std::int64_t>(kMinPartMs * 0.001 * sampleRate / frameLength);
    if (begin - part->begin < minPart
        || climbDb(keyAndNeighbours(low, key), keyAndNeighbours(c, key)) < kOwnClimbDb)
        return;
    for (const int side : { key - 1, key + 1 }) {
        if (side < 0 || side >= notes)
            continue;
        float sideLow = energyAt(from, side);
        for (std::int64_t f = from + 1; f < c; ++f)
            sideLow = std::min(sideLow, energyAt(f, side));
        if (climbDb(sideLow, energyAt(c, side)) < settings.restrikeDb)
            return;
    }
    // The ringing part ends where the new strike starts; the new part is dated as the detector
    // dates a note it decides.
    part->end = std::max(begin, part->begin + 1);
    Note* next = addNote(key);
    if (!next)
        return;
    next->begin = begin;
    next->rawStart = begin + onsetDelay[static_cast<std::size_t>(key)];
    next->decided = c;
    next->struck = true;
}
