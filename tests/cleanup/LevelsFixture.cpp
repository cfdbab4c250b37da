#include "LevelsFixture.h"

#include <cmath>

LevelsFixture::LevelsFixture(int frames, int latencyFrames)
{
    levels.firstKey = 24;
    levels.notes = 84;
    std::vector<float> zeros(84, 0.0f);
    for (int f = 0; f < frames; ++f)
        levels.addFrame(static_cast<std::int64_t>(f + 1) * kFrame, zeros.data(), zeros.data());
    levels.latency.assign(84, latencyFrames * kFrame);
}

void LevelsFixture::set(int key, int first, int last, float level)
{
    for (int f = first; f <= last; ++f)
        levels.setLevels(static_cast<std::size_t>(f), key, level, level);
}

void LevelsFixture::decay(int key, int first, int last, float from, float to)
{
    for (int f = first; f <= last; ++f) {
        const float t = last > first ? static_cast<float>(f - first) / (last - first) : 0.0f;
        set(key, f, f, from * std::pow(to / from, t));
    }
}

std::int64_t LevelsFixture::dateOfDecision(int frame) const
{
    return levels.frameEnd[static_cast<std::size_t>(frame)] - levels.latency[0];
}

CleanNote LevelsFixture::note(int key, std::int64_t begin, std::int64_t end, int velocity)
{
    CleanNote n;
    n.key = key;
    n.begin = begin;
    n.end = end;
    n.velocity = velocity;
    return n;
}
