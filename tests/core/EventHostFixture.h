#pragma once

#include "core/CTAVIguivstEx.h"
#include "tests/support/Tone.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tavi::test {

// One MIDI event as the host received it.
struct HostEvent {
    std::int64_t block; // index of the block inside which it arrived; -1: outside processing
    std::int64_t blockStart; // first sample of that block; -1 outside processing
    std::int32_t blockFrames; // that block's length
    std::int32_t deltaFrames;
    unsigned char status, data1, data2;
    std::int64_t position() const { return blockStart + deltaFrames; }
};

// A host stand-in that behaves as the strict Linux hosts do: it answers the sample-rate
// question with `rateAnswer` (0 while the effect is being created, as Ardour does), and keeps
// every MIDI event it receives with the block it arrived in, and every delivery call. One
// instance at a time.
struct EventHost {
    EventHost();
    ~EventHost();
    EventHost(const EventHost&) = delete;
    EventHost& operator=(const EventHost&) = delete;

    static VstIntPtr callback(
        AEffect*, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr, float);

    // The events whose status has this high nibble (0x90, 0x80, 0xC0).
    std::vector<HostEvent> withStatus(unsigned char kind) const;
    // Note-on and note-off events only.
    std::vector<HostEvent> notes() const;

    static EventHost* current;
    VstIntPtr rateAnswer = 44100;
    std::vector<HostEvent> events;
    std::vector<std::int64_t> deliveryBlocks; // the block of every audioMasterProcessEvents call
    int wantMidiCalls = 0;
    int updateDisplayCalls = 0;
    // Called when events arrive, inside the effect's process call (a host reacting at once).
    std::function<void()> onEvents;
    // Set while the host is inside processReplacing.
    std::int64_t block = -1;
    std::int64_t blockStart = -1;
    std::int32_t blockFrames = 0;
};

// The finished effect created as the entry function creates it, driven through its record.
struct HostedEffect {
    explicit HostedEffect(EventHost& host);
    ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
        void* ptr = nullptr, float opt = 0.0f);
    void resume() { dispatch(effMainsChanged, 0, 1); }
    void suspend() { dispatch(effMainsChanged, 0, 0); }
    void setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
    // Asks for exact event dates, as tavi does.
    void askExactDates() { dispatch(effVendorSpecific, CTAVIguivst::kVendorExactEventDates, 1); }

    // Streams the samples through processReplacing in blocks of `block` samples (the last
    // one shorter), as a host does; the block size is announced first.
    void stream(const std::vector<float>& samples, int block);

    EventHost& host;
    CTAVIguivstEx* effect;
    AEffect* record;
    std::vector<float> in, out;
    // When set, every output sample is appended here.
    std::vector<float>* played = nullptr;
    std::int64_t streamed = 0;
    std::int64_t blocks = 0;
};

} // namespace tavi::test
