#pragma once

#include "core/VstInterface.h"
#include "routing/THostEventQueue.h"

#include <cstdint>

// The host's MIDI event records for the effect's MIDI message words (status in bits 0-7,
// data bytes in bits 8-15 and 16-23).

// Stores the three low bytes of the word into the first three bytes of the event's midiData.
void long2VstMidiEvent(unsigned long word, VstMidiEvent& event) noexcept;

// A complete MIDI event for the word, `deltaFrames` samples after the start of the current
// block: type kVstMidiType, byteSize 24, every other field 0.
VstMidiEvent makeVstMidiEvent(unsigned long word, std::int32_t deltaFrames) noexcept;

// The records of one delivery of events to the host, reserved up front: a list laid out as
// the interface's VstEvents with room for kCapacity pointers, and the events they point to.
class HostEventList {
public:
    static constexpr int kCapacity = 1024;

    HostEventList() noexcept;
    HostEventList(const HostEventList&) = delete;
    HostEventList& operator=(const HostEventList&) = delete;

    // Fills the list with the first n (at most kCapacity) events and answers it as the host
    // takes it. Audio thread; no allocation.
    VstEvents* fill(const THostEventQueue::Event* events, int n) noexcept;

private:
    // The interface's VstEvents with a longer array of pointers.
    struct List {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kCapacity];
    };
    List list;
    VstMidiEvent midi[kCapacity];
};
