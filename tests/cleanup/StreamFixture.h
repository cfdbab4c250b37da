#pragma once

#include "cleanup/StreamingCleanup.h"

#include <cstdint>
#include <vector>

// Frames for the streaming clean-up's tests: 10 ms frames at 44.1 kHz over the 84 keys from
// MIDI 24, every level 0 and every key silent until set, a detector latency of `latencyFrames`
// frames on every key.
struct StreamFixture {
    static constexpr int kRate = 44100;
    static constexpr int kFrame = 441;
    static constexpr int kNotes = 84;
    static constexpr int kFirstKey = 24;

    explicit StreamFixture(int frames, int latencyFrames = 3);

    // Key sounds (as the detector decides) in frames [first, last], with this level (energy and
    // intensity) there.
    void sound(int key, int first, int last, float level);
    // Sets the energy and intensity of key in frames [first, last], sounding or not.
    void level(int key, int first, int last, float level);

    // A note as the clean-up gave it out: the output frames it starts and ends in, its velocity,
    // and how many samples before its first frame it began (the early start).
    struct Note {
        int key = 0;
        std::int64_t begin = 0;
        std::int64_t end = -1; // -1: still sounding after the last frame
        int velocity = 0;
        std::int32_t advance = 0;
    };
    // Streams every frame through a clean-up with these settings and look-ahead, flushes it and
    // answers the notes it gave out. `frameCounts` gets how many frames push and flush gave.
    std::vector<Note> run(const CleanupSettings& settings, int lookAhead,
        int* pushed = nullptr, int* flushed = nullptr) const;

    // The output frame of an onset the detector decided in frame `decision` (its latency and
    // the register's onset correction taken off).
    static std::int64_t onsetFrame(int key, int decision, int latencyFrames = 3);

    int latency;
    std::vector<std::vector<bool>> states; // [frame][note]
    std::vector<std::vector<float>> levels;
};
