#pragma once

#include "core/VstInterface.h"

#include <cstdint>

// The host's MIDI event records for the effect's MIDI message words (status in bits 0-7,
// data bytes in bits 8-15 and 16-23).

// Stores the three low bytes of the word into the first three bytes of the event's midiData.
void long2VstMidiEvent(unsigned long word, VstMidiEvent& event) noexcept;

// A complete MIDI event for the word, `deltaFrames` samples after the start of the current
// block: type kVstMidiType, byteSize 24, every other field 0.
VstMidiEvent makeVstMidiEvent(unsigned long word, std::int32_t deltaFrames) noexcept;
