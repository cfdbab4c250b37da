#include "cleanup/NoteLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    const std::size_t first = intensity_.size();
    const auto count = static_cast<std::size_t>(std::max(notes, 0));
    intensity_.resize(first + count);
    energy_.resize(first + count);
    for (std::size_t i = 0; i < count; ++i) {
        intensity_[first + i] = encode(intensities[i]);
        energy_[first + i] = encode(energies[i]);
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
