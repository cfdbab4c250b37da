#include "resources/ExampleMelody.h"

#include <algorithm>
#include <cmath>

namespace example {

namespace {

    constexpr double kPi = 3.14159265358979323846;
    // Relative strengths of the fundamental and its first harmonics: a soft, organ-like tone
    // that a note detector must attribute to the fundamental alone.
    constexpr double kHarmonics[] = { 1.0, 0.45, 0.2, 0.1 };
    constexpr double kAmplitude = 0.35;
    constexpr double kAttack = 0.01;
    constexpr double kRelease = 0.04;

    double frequencyOf(int key)
    {
        return 440.0 * std::pow(2.0, (key - 69) / 12.0);
    }

} // namespace

const std::vector<MelodyNote>& melody()
{
    static const std::vector<MelodyNote> notes = [] {
        // C4 D4 E4 F4 G4 (longer) E4 C4 G3 C4 (longer)
        const int keys[] = { 60, 62, 64, 65, 67, 64, 60, 55, 60 };
        const double lengths[] = { 0.35, 0.35, 0.35, 0.35, 0.7, 0.35, 0.35, 0.35, 0.8 };
        std::vector<MelodyNote> list;
        double time = 0.1;
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            list.push_back({ keys[i], time, lengths[i] });
            time += lengths[i] + 0.05;
        }
        return list;
    }();
    return notes;
}

std::vector<float> render()
{
    const auto& notes = melody();
    const double end = notes.back().start + notes.back().length + 0.2;
    std::vector<float> samples(static_cast<std::size_t>(end * kSampleRate), 0.0f);
    for (const MelodyNote& note : notes) {
        const double f0 = frequencyOf(note.key);
        const auto first = static_cast<std::size_t>(note.start * kSampleRate);
        const auto count = static_cast<std::size_t>(note.length * kSampleRate);
        for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double envelope = std::min({ 1.0, t / kAttack, (note.length - t) / kRelease });
            double value = 0.0;
            for (std::size_t h = 0; h < std::size(kHarmonics); ++h)
                value += kHarmonics[h] * std::sin(2.0 * kPi * f0 * static_cast<double>(h + 1) * t);
            samples[first + i] += static_cast<float>(kAmplitude * envelope * value);
        }
    }
    return samples;
}

} // namespace example
