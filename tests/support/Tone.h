#pragma once

#include <vector>

namespace tavi::test {

// The frequency of a MIDI key in equal temperament (key 69, A4, is 440 Hz).
double keyFrequency(int key);

// A sine tone at `hz` lasting `seconds`, sampled at `rate`, starting at phase 0.
std::vector<float> sineTone(double hz, double seconds, double rate, double amplitude = 0.5);

// Sine tones of MIDI keys one after another, each `secondsEach` long and starting at phase 0.
std::vector<float> keyTones(
    const std::vector<int>& keys, double secondsEach, double rate, double amplitude = 0.5);

// Appends `more` to `to`.
void append(std::vector<float>& to, const std::vector<float>& more);

} // namespace tavi::test
