#pragma once

#include <cstdint>
#include <vector>

// The levels a detector measured over a whole recording, frame by frame, for a bank of
// consecutive MIDI keys. Frame f ended at sample `frameEnd[f]`; a note the detector started in
// frame f is dated `frameEnd[f] - latency[note]`. Any thread; not shared.
struct NoteLevels {
    int firstKey = 24; // MIDI key of bank note 0
    int notes = 0; // bank notes per frame
    std::vector<std::int64_t> frameEnd; // ascending
    std::vector<float> intensity; // frame-major: [frame * notes + note], after unmixing
    std::vector<float> energy; // frame-major: the resonator energies before unmixing
    std::vector<std::int32_t> latency; // per bank note, samples

    std::size_t frames() const { return frameEnd.size(); }
    bool empty() const { return frameEnd.empty() || notes <= 0; }
    // Whether MIDI key `key` is in the bank.
    bool hasKey(int key) const { return key >= firstKey && key < firstKey + notes; }

    // Makes room for `frames` frames of `notes` values.
    void reserve(std::size_t frames);
    // Appends one frame of `notes` values each.
    void addFrame(std::int64_t end, const float* intensities, const float* energies);

    float intensityAt(std::size_t frame, int key) const
    {
        return intensity[frame * static_cast<std::size_t>(notes) + (key - firstKey)];
    }
    float energyAt(std::size_t frame, int key) const
    {
        return energy[frame * static_cast<std::size_t>(notes) + (key - firstKey)];
    }
    std::int32_t latencyOf(int key) const
    {
        return hasKey(key) && static_cast<std::size_t>(key - firstKey) < latency.size()
            ? latency[static_cast<std::size_t>(key - firstKey)]
            : 0;
    }

    // The frame in which the detector decided a note of `key` dated `position` (the event
    // date plus the note's latency): the first frame ending at or after it, the last frame
    // when none does. Needs at least one frame.
    std::size_t decisionFrame(int key, std::int64_t position) const;
    // The frame that ends nearest to sample `position` on the audio's own timeline.
    std::size_t frameNear(std::int64_t position) const;
};
