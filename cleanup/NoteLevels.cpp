#include "cleanup/NoteLevels.h"

#include <algorithm>

void NoteLevels::reserve(std::size_t frames)
{
    frameEnd.reserve(frames);
    intensity.reserve(frames * static_cast<std::size_t>(std::max(notes, 0)));
    energy.reserve(frames * static_cast<std::size_t>(std::max(notes, 0)));
}

void NoteLevels::addFrame(std::int64_t end, const float* intensities, const float* energies)
{
    frameEnd.push_back(end);
    intensity.insert(intensity.end(), intensities, intensities + notes);
    energy.insert(energy.end(), energies, energies + notes);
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
