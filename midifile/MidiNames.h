#pragma once

// Fixed name tables of the MIDI export: the copyright text the plug-in puts into every file it
// writes, note names in four spellings, and the General MIDI program names shown by the
// options page. Plain read-only globals; any thread may read them.

extern const char CopyrightMsg[];

// Twelve names each, index = note number mod 12 (0 = C). The "H" tables use the German
// spelling in which B is the B-flat and H the B natural.
extern const char* const NoteNames[12];
extern const char* const NoteFlatNames[12];
extern const char* const NoteNamesB[12];
extern const char* const NoteFlatNamesB[12];

// 128 entries, index = MIDI program number: the number counted from 0, a space and the name.
extern const char* const GMPatchNames[128];

// Name of a MIDI note number without its octave: sharps or flats, H or B spelling. A negative
// number is taken modulo 12 as well (-1 is the note below C), so every int has a name.
const char* getNoteName(int note, bool sharps, bool hNaming);
