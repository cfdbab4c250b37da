#include "tests/support/Tone.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace tavi::test {

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

std::vector<float> sineTone(double hz, double seconds, double rate, double amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

std::vector<float> keyTones(
    const std::vector<int>& keys, double secondsEach, double rate, double amplitude)
{
    std::vector<float> samples;
    for (int key : keys)
        append(samples, sineTone(keyFrequency(key), secondsEach, rate, amplitude));
    return samples;
}

void append(std::vector<float>& to, const std::vector<float>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace tavi::test
