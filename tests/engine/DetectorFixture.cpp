#include "DetectorFixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::test {

std::vector<std::int16_t> Tone(int sampleRate, double frequency,
                               const std::vector<double>& amplitudes, int count,
                               long firstSample)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        const double t = static_cast<double>(firstSample + n) / sampleRate;
        double value = 0.0;
        for (std::size_t k = 0; k < amplitudes.size(); ++k)
            value += amplitudes[k] *
                     std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(k + 1) * t);
        samples[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(std::trunc(value));
    }
    return samples;
}

std::vector<std::int16_t> Noise(int count, int amplitude, std::uint32_t seed)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    std::uint32_t state = seed;
    for (auto& sample : samples) {
        state = state * 1664525u + 1013904223u;
        const auto unit = static_cast<double>(state >> 8) / 16777216.0; // 0 .. 1
        sample = static_cast<std::int16_t>((unit * 2.0 - 1.0) * amplitude);
    }
    return samples;
}

void ConfigureAsEffect(TRealTimeTS107& detector)
{
    detector.SetOption_Monophonic(false);
    detector.Equalizer = false;
    detector.SetOption_AutoTune(false);
    detector.SetSelectivity(0.02f);
    detector.SetAbsoluteGate(0.875f * -40.0f);
    detector.SetRelativeGate(1.0f - 0.87f);
}

void Feed(TRealTimeTS107& detector, const std::vector<std::int16_t>& samples, int piece)
{
    for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(piece)) {
        const std::size_t count = std::min(samples.size() - at, static_cast<std::size_t>(piece));
        detector.OnDataReceived(const_cast<std::int16_t*>(samples.data() + at), count * 2);
    }
}

void TFrameLog::OnFrameProcessed()
{
    const int n = Detector->NotesCount;
    States.emplace_back(Detector->NoteStates, Detector->NoteStates + n);
    Intensities.emplace_back(Detector->NoteIntensities, Detector->NoteIntensities + n);
}

int TFrameLog::FirstFrameOn(int note) const
{
    for (std::size_t f = 0; f < States.size(); ++f)
        if (States[f][static_cast<std::size_t>(note)])
            return static_cast<int>(f) + 1;
    return 0;
}

std::vector<int> TFrameLog::NotesEverOn() const
{
    std::vector<int> notes;
    if (States.empty())
        return notes;
    for (std::size_t i = 0; i < States[0].size(); ++i)
        for (const auto& frame : States)
            if (frame[i]) {
                notes.push_back(static_cast<int>(i));
                break;
            }
    return notes;
}

} // namespace tavi::test
