#include "cleanup/NoteLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A level's code is the upper half of its float (sign, exponent and 7 bits of mantissa),
// rounded: within 0.02 dB of the level, and as fast to make as to read, which matters when
// every frame brings 168 levels.
std::uint16_t NoteLevels::encode(float level)
{
    if (!(level > 0.0f) || !std::isfinite(level))
        return 0;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &level, sizeof bits);
    const std::uint32_t rounded = (bits + 0x8000u) >> 16;
    // Positive levels stay above nothing, finite ones below infinity.
    return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(rounded, 1u, 0x7F7Fu));
}

float NoteLevels::decode(std::uint16_t code)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(code) << 16;
    float level = 0.0f;
    std::memcpy(&level, &bits, sizeof level);
    return level;
}

void NoteLevels::reserve(std::size_t frames)
{
    const std::size_t values = frames * static_cast<std::size_t>(std::max(notes, 0));
    frameEnd.reserve(frames);
    intensity_.reserve(values);
    energy_.reserve(values);
}

void NoteLevels::addFrame(std::int64_t end, const float* intensities, const float* energies)
{
    frameEnd.push_back(end);
    for (int i = 0; i < notes; ++i) {
        intensity_.push_back(encode(intensities[i]));
        energy_.push_back(encode(energies[i]));
    }
}

void NoteLevels::setLevels(std::size_t frame, int key, float intensity, float energy)
{
    intensity_[at(frame, key)] = encode(intensity);
    energy_[at(frame, key)] = encode(energy);
}

std::size_t NoteLevels::decisionFrame(int key, std::int64_t position) const
{
    return frameNear(position + latencyOf(key));
}

std::size_t NoteLevels::frameNear(std::int64_t position) const
{
    const auto at = std::lower_bound(frameEnd.begin(), frameEnd.end(), position);
    if (at == frameEnd.end())
        return frameEnd.size() - 1;
    const auto index = static_cast<std::size_t>(at - frameEnd.begin());
    if (index > 0 && position - frameEnd[index - 1] < *at - position)
        return index - 1;
    return index;
}
