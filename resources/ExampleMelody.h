#pragma once

#include <vector>

// The bundled example: a short melody of plain tones with a few harmonics, in mono, the
// material that the README's main job streams through the plug-in and converts to MIDI.
namespace example {

constexpr int kSampleRate = 44100;

struct MelodyNote {
    int key; // MIDI key
    double start; // seconds
    double length; // seconds
};

// The melody: a C major phrase, one note at a time, with short rests between notes.
const std::vector<MelodyNote>& melody();

// The whole melody rendered at kSampleRate, full scale +-1.0 at most.
std::vector<float> render();

} // namespace example
