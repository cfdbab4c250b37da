#pragma once

#include "cleanup/CleanNote.h"
#include "cleanup/NoteLevels.h"

#include <vector>

// Levels for the clean-up tests: 10 ms frames at 44.1 kHz over the 84 keys from MIDI 24, every
// level 0 and every latency `latencyFrames` frames until set.
struct LevelsFixture {
    static constexpr int kRate = 44100;
    static constexpr int kFrame = 441;

    explicit LevelsFixture(int frames, int latencyFrames = 3);

    // Sets key's energy and intensity to `level` in frames [first, last].
    void set(int key, int first, int last, float level);
    // Energy and intensity of key fall from `from` to `to` in frames [first, last].
    void decay(int key, int first, int last, float from, float to);

    // The sample date of a note that the detector decided in frame f (its frame end less the
    // latency), as the host receives it.
    std::int64_t dateOfDecision(int frame) const;
    static std::int64_t ms(double milliseconds)
    {
        return static_cast<std::int64_t>(milliseconds * kRate / 1000);
    }

    static CleanNote note(int key, std::int64_t begin, std::int64_t end, int velocity = 100);

    NoteLevels levels;
};
