#pragma once

#include <cstdint>

// What the host MIDI output needs of the effect that carries it: the effect's count of samples
// handed to the detector, and a way to hand one dated MIDI message to the host. The effect
// implements it at the host boundary, where the host's event records live; the routing
// library itself stays free of the plug-in interface's types.
class IHostMidiSink {
public:
    // Samples handed to the detector before the block now being processed (all samples so
    // far, between blocks). Any thread.
    virtual std::int64_t getSamplesProcessed() const noexcept = 0;

    // Hands one MIDI message word on for the host, dated `deltaFrames` samples after the start
    // of the current block (negative: in an earlier block). Called on the audio thread for the
    // notes of a frame, and on the caller's thread for program changes and for the notes
    // started or ended when the output opens or closes; the sink decides when the host gets it
    // (the date is meaningful only on the audio thread). Must not allocate.
    virtual void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept = 0;

    // The latency the effect reports to the host, in samples, by which its audio is delayed: a
    // note is dated that much later, so that after the host's compensation it falls where it
    // starts in the input. Any thread.
    virtual std::int32_t getOutputLatency() const noexcept { return 0; }

protected:
    ~IHostMidiSink() = default;
};
