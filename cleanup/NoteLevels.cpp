#include "cleanup/NoteLevels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFloorDb = -320.0;
constexpr double kStepsPerDb = 64.0;

} // namespace

std::uint16_t NoteLevels::encode(float level)
{
    if (!(level > 0.0f) || !std::isfinite(level))
        return 0;
    const double steps
        = std::round((10.0 * std::log10(static_cast<double>(level)) - kFloorDb) * kStepsPerDb);
    return static_cast<std::uint16_t>(std::clamp(steps, 1.0, 65535.0));
}

float NoteLevels::decode(std::uint16_t code)
{
    if (code == 0)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, (code / kStepsPerDb + kFloorDb) / 10.0));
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
