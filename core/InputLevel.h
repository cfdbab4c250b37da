#pragma once

// What the detector hears while the clean-up is on is brought to a steady level: the loudest
// sound of the music lately heard is raised (or lowered) to kTargetDb, by kMaxGainDb at most,
// so that the sensitivity counts from the music's own loudness as it does for a file brought to
// its peak, and a quiet take, or a quiet passage after a while, is still heard. The level
// follows a new peak at once (the sample never clips) and lets go of an old one slowly,
// kReleaseDbPerSecond. Audio thread: no allocation, no waiting.
class InputLevel {
public:
    static constexpr double kTargetDb = -1.0;
    static constexpr double kMaxGainDb = 40.0;
    static constexpr double kReleaseDbPerSecond = 1.0;

    // For input at `sampleRate`; forgets the loudness heard.
    void prepare(int sampleRate) noexcept;
    void reset() noexcept { peak = 0.0f; }

    // Takes in a block of n samples with sound and answers the gain for it.
    float follow(const float* samples, long n) noexcept;

private:
    float peak = 0.0f; // the loudest sample lately, as it decays
    double releasePerSample = 1.0; // the factor the peak decays by per sample
};
