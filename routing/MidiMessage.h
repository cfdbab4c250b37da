#pragma once

// The MIDI message word and the conversions between MIDI velocity and note volume.
//
// Every short MIDI message in the system travels as one unsigned word: status byte in bits
// 0-7, first data byte in bits 8-15, second data byte in bits 16-23, bits 24 and up zero.
// A word of 0 means "no message". All functions here are pure and safe on any thread.

constexpr unsigned long kMidiNoteOff = 0x80;
constexpr unsigned long kMidiNoteOn = 0x90;
constexpr unsigned long kMidiControlChange = 0xB0;
constexpr unsigned long kMidiProgramChange = 0xC0;

constexpr unsigned long midiWord(
    unsigned long status, unsigned long data1, unsigned long data2 = 0) noexcept
{
    return (status & 0xFF) | ((data1 & 0xFF) << 8) | ((data2 & 0xFF) << 16);
}

constexpr unsigned char midiStatus(unsigned long word) noexcept
{
    return word & 0xFF;
}
constexpr unsigned char midiData1(unsigned long word) noexcept
{
    return (word >> 8) & 0xFF;
}
constexpr unsigned char midiData2(unsigned long word) noexcept
{
    return (word >> 16) & 0xFF;
}

// The prepared note-on and note-off words of one detector note; both 0 when the note's key
// falls outside 0-127.
struct MidiMsgItem {
    unsigned long noteOn = 0;
    unsigned long noteOff = 0;
};

// Order of messages that share one sample position when the recording is sorted: a note-off
// (3) after a note-on (2) after a program change (1) after anything else (0). The whole status
// byte is compared, so only messages on MIDI channel 1 rank above 0.
int MIDI_MSG_PRIORITY(unsigned char status) noexcept;

// MIDI velocity 0-127 of a note volume of the note model (0 is velocity 127; one velocity step
// is 23.1 volume units).
unsigned char midvel(long volume) noexcept;

// The note volume of a MIDI velocity; midvel(velocityToVolume(v)) == v for every v in 0-127.
long velocityToVolume(unsigned char velocity) noexcept;
