#pragma once

#include <vector>

// What the clean-up's rules know of music and of the detector. Pure data: any thread.

// The shift of MIDI key `key`'s onsets in ms (negative: earlier), measured on rendered
// instruments: the detector hears low notes late.
double onsetShiftMs(int key);

// The harmonic intervals (semitones above the fundamental) the ghost rule knows.
const std::vector<int>& harmonicIntervals();
