#pragma once

#include <cmath>
#include <cstdint>

// Host samples (32-bit float, full scale +-1.0) as the detector takes them: signed 16-bit
// at a scale of 30000 per unit. Audio thread; no allocation.
namespace sampleconversion {

constexpr double kScale = 30000.0;

// One sample: multiplied by 30000 in double precision and truncated toward 0. A sample
// beyond +-32767/30000 is clamped to the 16-bit range rather than wrapped (wrapping would turn
// a loud peak into a burst of the opposite sign, heard as false notes); NaN and infinities,
// which a float-to-integer conversion must never see, count as 0.
inline std::int16_t toPcm16(float sample) noexcept
{
    if (!std::isfinite(sample))
        return 0;
    const double scaled = static_cast<double>(sample) * kScale;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32768.0)
        return -32768;
    return static_cast<std::int16_t>(scaled);
}

// Converts n samples into out and answers whether the block holds sound: any 16-bit sample
// other than 0. A block whose samples merely add up to 0 (whole periods of a tone) is sound.
inline bool convertBlock(const float* in, std::int16_t* out, long n) noexcept
{
    bool sound = false;
    for (long i = 0; i < n; ++i) {
        out[i] = toPcm16(in[i]);
        sound = sound || out[i] != 0;
    }
    return sound;
}

// Converts n samples, each multiplied by `gain` first, into out, and answers whether the block
// holds sound as it came (what convertBlock would answer).
inline bool convertScaled(const float* in, std::int16_t* out, long n, float gain) noexcept
{
    bool sound = false;
    for (long i = 0; i < n; ++i) {
        out[i] = toPcm16(in[i] * gain);
        // toPcm16(in[i]) != 0, without converting twice: truncation keeps 0 below one step.
        sound = sound || std::fabs(static_cast<double>(in[i]) * kScale) >= 1.0;
    }
    return sound;
}

// Whether the block holds sound, without storing the samples.
inline bool blockHasSound(const float* in, long n) noexcept
{
    for (long i = 0; i < n; ++i)
        if (toPcm16(in[i]) != 0)
            return true;
    return false;
}

} // namespace sampleconversion
