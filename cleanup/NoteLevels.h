#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The levels a detector measured over a whole recording, frame by frame, for a bank of
// consecutive MIDI keys. Frame f ended at sample `frameEnd[f]`; a note the detector started in
// frame f is dated `frameEnd[f] - latency[note]`. Any thread; not shared.
//
// Each level is kept as a 16-bit code (the upper half of its float, within 0.02 dB), half of
// what floats would take: an hour of levels at 100 frames per second over 84 notes takes
// about 120 MB.
struct NoteLevels {
    int firstKey = 24; // MIDI key of bank note 0
    int notes = 0; // bank notes per frame
    std::vector<std::int64_t> frameEnd; // ascending
    std::vector<std::int32_t> latency; // per bank note, samples

    std::size_t frames() const { return frameEnd.size(); }
    bool empty() const { return frameEnd.empty() || notes <= 0; }
    // Whether MIDI key `key` is in the bank.
    bool hasKey(int key) const { return key >= firstKey && key < firstKey + notes; }

    // Makes room for `frames` frames of `notes` values.
    void reserve(std::size_t frames);
    // Appends one frame: `notes` intensities (after unmixing harmonics) and energies (the
    // resonators' energies before unmixing), in energy units.
    void addFrame(std::int64_t end, const float* intensities, const float* energies);
    // Replaces the levels of `key` in `frame`.
    void setLevels(std::size_t frame, int key, float intensity, float energy);

    float intensityAt(std::size_t frame, int key) const
    {
        return decode(intensity_[at(frame, key)]);
    }
    float energyAt(std::size_t frame, int key) const { return decode(energy_[at(frame, key)]); }
    std::int32_t latencyOf(int key) const
    {
        return hasKey(key) && static_cast<std::size_t>(key - firstKey) < latency.size()
            ? latency[static_cast<std::size_t>(key - firstKey)]
            : 0;
    }

    // The frame in which the detector decided a note of `key` dated `position` (the event
    // date plus the note's latency): the frame that ends nearest to that sample. Needs at
    // least one frame.
    std::size_t decisionFrame(int key, std::int64_t position) const;
    // The frame that ends nearest to sample `position` on the audio's own timeline.
    std::size_t frameNear(std::int64_t position) const;

    // The 16-bit code of a level and back: 0 for 0 (and anything not a positive number),
    // within 0.02 dB otherwise. The code is the upper half of the float (sign, exponent and
    // 7 bits of mantissa), rounded: as cheap to make as to read, which matters when every
    // frame brings 168 levels.
    static std::uint16_t encode(float level)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &level, sizeof bits);
        // Not a positive finite number (sign set, zero, infinity, NaN): nothing.
        if (bits - 1u >= 0x7F7FFFFFu)
            return 0;
        // Positive levels stay above nothing, finite ones below infinity.
        const std::uint32_t rounded = (bits + 0x8000u) >> 16;
        return static_cast<std::uint16_t>(
            rounded < 1u ? 1u : (rounded > 0x7F7Fu ? 0x7F7Fu : rounded));
    }
    static float decode(std::uint16_t code)
    {
        const std::uint32_t bits = static_cast<std::uint32_t>(code) << 16;
        float level = 0.0f;
        std::memcpy(&level, &bits, sizeof level);
        return level;
    }

private:
    std::size_t at(std::size_t frame, int key) const
    {
        return frame * static_cast<std::size_t>(notes) + static_cast<std::size_t>(key - firstKey);
    }

    std::vector<std::uint16_t> intensity_; // frame-major: [frame * notes + note]
    std::vector<std::uint16_t> energy_;
};
