#include "routing/TRTMidiOut.h"

#include "routing/NMidiOut.h"
#include "routing/TNoteRecorder.h"

#include <stdexcept>

TRTMidiOut::TRTMidiOut(unsigned device) : device(device)
{
    if (const long result = NMidiOut::Open(handle, device))
        throw std::runtime_error(NMidiOut::result2string(result));
}

TRTMidiOut::~TRTMidiOut()
{
    NMidiOut::Close(handle);
}

void TRTMidiOut::NoteOn(int note) noexcept
{
    if (recorder)
        send(recorder->midiMsgItems[note].noteOn);
}

void TRTMidiOut::NoteOff(int note) noexcept
{
    if (recorder)
        send(recorder->midiMsgItems[note].noteOff);
}

void TRTMidiOut::processMidiMessage(unsigned long word) noexcept
{
    NMidiOut::ShortMsg(handle, word);
}

// A word of 0 (a key outside 0-127) is no message. Send errors are not reported: a lost
// device must not disturb the audio thread.
void TRTMidiOut::send(unsigned long word) const noexcept
{
    if (word != 0)
        NMidiOut::ShortMsg(handle, word);
}
