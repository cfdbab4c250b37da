#pragma once

#include "cleanup/CleanNote.h"
#include "cleanup/NoteLevels.h"

#include <vector>

// The clean-up of a file conversion: from the notes a detector sent while a recording
// streamed, and the levels it measured, to notes a musician can use. It sees the whole
// recording at once, so it may look ahead; it changes nothing of the live output.
//
// The rules, in the order cleanUpNotes runs them (each may be switched off, see
// CleanupSettings). Rules that need levels do nothing without them (empty NoteLevels).
// Every function keeps the notes ordered by begin, then key. Any thread; no shared state.

// Runs every rule that is on. `sampleRate` is the rate of the sample dates.
void cleanUpNotes(std::vector<CleanNote>& notes, const NoteLevels& levels, int sampleRate,
    const CleanupSettings& settings);

// re-attack: splits a note where the level of its own key dips and rises again by at least
// `riseDb` (a new strike the detector did not see because the key never went quiet). Both
// parts must last at least `minPartMs`.
void splitReattacks(std::vector<CleanNote>& notes, const NoteLevels& levels, int sampleRate,
    double riseDb, double minPartMs);

// harmonic ghosts: removes a note at a harmonic interval above a note that sounds at its
// start (or starts at most 200 ms after it) unless its level is more than `marginDb` above that
// note's, or `marginDb` + 6 when it lies within that note and is shorter. Without levels: removes
// the notes that lie within such a note and are shorter.
void removeHarmonicGhosts(
    std::vector<CleanNote>& notes, const NoteLevels& levels, int sampleRate, double marginDb);

// minimum length: removes notes shorter than `minLengthMs`.
void removeShortNotes(std::vector<CleanNote>& notes, int sampleRate, double minLengthMs);

// onset correction: moves each onset by the shift of its register (onsetShiftMs) times
// `factor`, never before 0 nor past the note's end.
void correctOnsets(std::vector<CleanNote>& notes, int sampleRate, double factor);
// The shift of MIDI key `key` in ms (negative: earlier), measured on rendered instruments.
double onsetShiftMs(int key);

// velocity: each note's velocity follows its energy at the onset in dB, the loudest note
// getting `maxVelocity`, a note `rangeDb` below it 1. Without levels (or for a key outside
// them) a note keeps its velocity.
void setVelocities(
    std::vector<CleanNote>& notes, const NoteLevels& levels, int maxVelocity, double rangeDb);

// The level (intensity, after unmixing harmonics) of `note` at its start: the largest over the
// frames around the frame in which the detector decided it. 0 when the key is outside the
// levels. The ghost rule compares these.
float onsetLevel(const CleanNote& note, const NoteLevels& levels);
// The same for the energy of the note's resonator: the loudness of the note's own key, which
// the velocities follow.
float onsetEnergy(const CleanNote& note, const NoteLevels& levels);

// The harmonic intervals (semitones above the fundamental) the ghost rule knows.
const std::vector<int>& harmonicIntervals();
