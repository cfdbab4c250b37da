#pragma once

#include <array>

// What the clean-up's rules know of music and of the detector. Pure data: any thread.

// The shift of MIDI key `key`'s onsets in ms (negative: earlier), measured on rendered
// instruments: the detector hears low notes late.
double onsetShiftMs(int key);

// The harmonic intervals (semitones above the fundamental) the ghost rule knows: harmonics 2 to
// 12 rounded to semitones, the 11th left out (it lies between keys).
constexpr std::array<int, 10> kHarmonicIntervals { 12, 19, 24, 28, 31, 34, 36, 38, 40, 43 };
