// The onset correction: the detector decides a note some time after it starts, longer for
// low notes than its own latency allows for. The shift of each register moves onsets back.

#include "cleanup/NoteCleanup.h"

#include <iterator>

namespace {

// Onset shift in ms at the centre of each octave from MIDI 24 (keys 24-35 centre on 29.5):
// the median onset error of the detector's notes after the other rules, measured on the
// tuning pieces, with the sign turned.
constexpr double kOctaveShiftMs[] = { -111, -68, -23, -5, 1, -11, -11 };
constexpr int kOctaves = static_cast<int>(std::size(kOctaveShiftMs));

} // namespace

double onsetShiftMs(int key)
{
    // Linear between the centres of the octaves, constant beyond the outer ones.
    const double position = (key - 29.5) / 12.0;
    if (position <= 0)
        return kOctaveShiftMs[0];
    if (position >= kOctaves - 1)
        return kOctaveShiftMs[kOctaves - 1];
    const int below = static_cast<int>(position);
    const double t = position - below;
    return kOctaveShiftMs[below] * (1 - t) + kOctaveShiftMs[below + 1] * t;
}
