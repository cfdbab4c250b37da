#pragma once

#include "notes/BankNotes.h"

// The bank's notes on a piano keyboard: bank note 0 is C1 (MIDI key 24, C4 being key 60), the
// last of the 84 is B7. Header only, so that the images drawn at build time place their keys
// and names as the editor does.
namespace Keyboard {

constexpr int kFirstKey = kFirstBankKey;
constexpr int kOctave = 12;
constexpr int kOctaves = 7;

// Whether a bank note falls on a black key.
constexpr bool isBlackKey(int bankNote)
{
    const int semitone = (bankNote + kFirstKey) % kOctave;
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

} // namespace Keyboard
