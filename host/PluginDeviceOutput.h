#pragma once

#include "core/ParameterTable.h"
#include "core/VendorRequests.h"
#include "core/VstInterface.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class PluginHost;

// `--midi-device NAME|NUMBER` of tavi run and tavi convert: the TAVI plug-in plays the notes
// it hears live on a JACK MIDI destination (a synthesizer's MIDI input) while the file is
// processed. The host sets the plug-in's "MIDI Out Device" (88) to the device's number and
// switches "MIDI Out Enabled" (89) on, as a user does in a DAW.
class PluginDeviceOutput {
public:
    static constexpr VstInt32 kDeviceParameter = kParamDevice;
    static constexpr VstInt32 kMidiOutParameter = kParamMidiOut;
    // effVendorSpecific index 'TAVQ', ptr to two VstIntPtr: the plug-in writes the messages
    // waiting for its device and how many can wait, and answers 1.
    static constexpr VstInt32 kMidiQueueOpcodeIndex = kVendorMidiQueue;

    // Before streaming. Throws UsageError for a device that `tavi devices` does not list,
    // HostError when the plug-in cannot open it.
    PluginDeviceOutput(PluginHost& host, const std::string& device);

    // NAME (a JACK port's full name, as `tavi devices` lists it) or NUMBER, as a device
    // number now. Throws UsageError when there is no such device.
    static unsigned resolve(const std::string& device);

    unsigned number() const { return number_; }
    const std::string& name() const { return name_; }

    // Without --realtime the file streams far faster than JACK takes the messages away, and
    // the plug-in drops what does not fit its device queue (note-offs included: stuck notes).
    // After each block, waits until the queue has room for all a block of `blockFrames` at
    // `sampleRate` can send. The wait is bounded: it ends when the queue stops draining for
    // a second (the server stalled or died); a warning then says notes were lost. Host thread.
    void waitForRoom(int blockFrames, int sampleRate);
    // At the end of the stream and after suspending: waits (bounded as above) until every
    // message has left, so that the last note-offs reach the synthesizer. Host thread.
    void waitUntilSent();

private:
    // Waits until at most `waiting` messages are queued; false when it gave up.
    bool waitUntilAtMost(long waiting);

    PluginHost& host_;
    bool warned_ = false;
    unsigned number_ = 0;
    std::string name_;
};

// `--realtime`: streams no faster than the audio plays, so that a synthesizer listening to
// the plug-in's device output plays the music in time.
class RealTimePacer {
public:
    explicit RealTimePacer(int sampleRate);
    // After each block: waits until `samplesStreamed` samples' worth of time has passed since
    // construction.
    void wait(std::int64_t samplesStreamed) const;

private:
    std::chrono::steady_clock::time_point start_;
    int sampleRate_;
};
