#pragma once

#include "routing/TNoteOut.h"

// The MIDI device output: plays the recorder's notes on one MIDI device (a JACK destination,
// see MIDIUtil) through an NMidiOut handle. Every word leaves the moment the recorder finds
// it; no latency correction or timing is applied.
//
// Lifetime: the constructor opens the device and the destructor releases it. The owner closes
// the sink first (Close() ends the sounding notes), removes it from the recorder, then
// destroys it.
class TRTMidiOut : public TmtNoteOut {
public:
    // Opens device `device`. Throws std::runtime_error carrying the device layer's text
    // ("Communication with MIDIServer failed." without a JACK server) when it cannot; nothing
    // is then left open. Owner's thread, not the audio thread.
    explicit TRTMidiOut(unsigned device);

    // Releases the handle; sends nothing. Owner's thread.
    ~TRTMidiOut() override;

    // Inside the recorder's lock (the audio thread for frames). Never block or allocate.
    void NoteOn(int note) noexcept override;
    void NoteOff(int note) noexcept override;

    // Sends the word at once, open or not, so that the program change reaches the device as
    // soon as the sink is attached. Any thread.
    void processMidiMessage(unsigned long word) noexcept override;

    // Any thread.
    unsigned GetDevice() const noexcept { return device; }
    unsigned GetHandle() const noexcept { return handle; }

private:
    void send(unsigned long word) const noexcept;

    unsigned handle = 0;
    unsigned device;
};
