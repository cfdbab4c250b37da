#pragma once

// The notes TAVI decides on: 84 of them, the MIDI keys 24 (C1) to 107 (B7). Inside, a note is
// counted from 0 (its bank note); MIDI key = bank note + kFirstBankKey.
constexpr int kBankNotes = 84;
constexpr int kFirstBankKey = 24;
constexpr int kLastBankKey = kFirstBankKey + kBankNotes - 1;
