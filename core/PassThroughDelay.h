#pragma once

#include <cstddef>
#include <memory>

// The pass-through audio, delayed by the effect's latency: a host that compensates the latency
// it is told about then finds the audio and the notes lined up again. The input is always kept,
// so a new delay has its past at once; a change of the delay fades from the old delay to the new
// one over kFadeSamples instead of jumping (a jump would click). Otherwise the audio is copied
// unchanged, bit for bit.
//
// prepare() allocates (not on the audio thread); everything else is for the audio thread and
// never allocates, waits or does I/O.
class PassThroughDelay {
public:
    static constexpr int kFadeSamples = 256;

    // Room for delays up to `maxDelay` samples; forgets the audio kept and sets the delay to 0.
    void prepare(int maxDelay);
    int maxDelay() const noexcept { return maxDelaySamples; }

    // The delay from the next sample on, held to 0..maxDelay().
    void setDelay(int samples) noexcept;
    int delay() const noexcept { return target; }

    // Writes n delayed input samples to out (adds them with `adding`). in and out may be the same
    // buffer.
    void process(const float* in, float* out, long n, bool adding) noexcept;

private:
    // At most this many samples are taken in before they are read out, so that in and out may
    // be the same buffer.
    static constexpr long kPiece = 1024;

    float tapAt(std::size_t position, int delaySamples) const noexcept;
    // Writes (adds) n samples of the ring from position `from` on to out.
    void copyFromRing(std::size_t from, float* out, long n, bool adding) const noexcept;

    std::unique_ptr<float[]> ring;
    std::size_t ringMask = 0;
    std::size_t written = 0; // samples taken in so far (wraps with the ring)
    int maxDelaySamples = 0;
    int target = 0;
    int previous = 0; // the delay being faded out
    int fadeLeft = 0; // samples of the fade still to go
};
