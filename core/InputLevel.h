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

    // The gain for a block of n samples, its own peak taken into account.
    float gainFor(const float* samples, long n) noexcept;
    // Keeps the peak of the block gainFor saw (a block with sound; silence leaves it alone).
    void commit() noexcept { peak = candidate; }

private:
    float peak = 0.0f; // the loudest sample lately, as it decays
    float candidate = 0.0f; // the peak with the block gainFor saw
    double releasePerSample = 0.0; // the natural logarithm of the decay per sample
    float target = 1.0f;
    float mostGain = 1.0f;
};
