#include "core/HostMidiEvents.h"

void long2VstMidiEvent(unsigned long word, VstMidiEvent& event) noexcept
{
    event.midiData[0] = static_cast<char>(word & 0xFF);
    event.midiData[1] = static_cast<char>((word >> 8) & 0xFF);
    event.midiData[2] = static_cast<char>((word >> 16) & 0xFF);
}

VstMidiEvent makeVstMidiEvent(unsigned long word, std::int32_t deltaFrames) noexcept
{
    VstMidiEvent event {};
    event.type = kVstMidiType;
    event.byteSize = 24;
    event.deltaFrames = deltaFrames;
    long2VstMidiEvent(word, event);
    return event;
}
