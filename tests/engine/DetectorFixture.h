#pragma once

#include "engine/INoteHandler.h"
#include "engine/TRealTimeTS107.h"

#include <cstdint>
#include <vector>

namespace tavi::test {

// Signed 16-bit samples of a sum of sines: partial k (from 1) has frequency k * frequency
// and amplitude amplitudes[k - 1]; samples are truncated toward zero like the effect does.
std::vector<std::int16_t> Tone(int sampleRate, double frequency,
                               const std::vector<double>& amplitudes, int count,
                               long firstSample = 0);

// Reproducible pseudo-random noise of the given peak amplitude.
std::vector<std::int16_t> Noise(int count, int amplitude, std::uint32_t seed);

// The configuration the effect gives its detector: no monophonic mode, no equalizer, no
// auto-tune, selectivity 0.02, relative gate 0.13 (polyphony 0.87) and absolute gate
// -35 dB (sensitivity 0.875).
void ConfigureAsEffect(TRealTimeTS107& detector);

// Feeds samples through OnDataReceived in pieces of `piece` samples.
void Feed(TRealTimeTS107& detector, const std::vector<std::int16_t>& samples, int piece = 512);

// A frame handler that remembers every frame's note states and intensities. It allocates
// while recording, so tests that count allocations use it only with reserve() done.
class TFrameLog : public INoteHandler {
public:
    void Init(INoteDetector* detector) override { Detector = detector; }
    void OnFrameProcessed() override;

    INoteDetector* Detector = nullptr;
    std::vector<std::vector<bool>> States;
    std::vector<std::vector<float>> Intensities;

    // Index of the first frame (from 1) in which `note` is on, 0 if never.
    int FirstFrameOn(int note) const;
    // Notes that were on in any frame.
    std::vector<int> NotesEverOn() const;
};

} // namespace tavi::test
