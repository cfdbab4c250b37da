#include "core/HostMidiEvents.h"

#include <cstddef>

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

HostEventList::HostEventList() noexcept
    : list {}
    , midi {}
{
    for (int i = 0; i < kCapacity; ++i)
        list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
}

VstEvents* HostEventList::fill(const THostEventQueue::Event* events, int n) noexcept
{
    static_assert(offsetof(List, events) == offsetof(VstEvents, events),
        "the list must read as the interface's VstEvents");
    if (n > kCapacity)
        n = kCapacity;
    for (int i = 0; i < n; ++i)
        midi[i] = makeVstMidiEvent(events[i].word, events[i].date);
    list.numEvents = n;
    list.reserved = 0;
    return reinterpret_cast<VstEvents*>(&list);
}
