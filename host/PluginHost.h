#pragma once

#include "cleanup/CleanupSettings.h"
#include "core/VendorRequests.h"
#include "core/VstInterface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One MIDI event a plug-in sent to the host with audioMasterProcessEvents.
struct CollectedMidiEvent {
    std::int64_t blockIndex; // block during which it arrived; -1 outside processing
    std::int64_t blockStart; // position of that block's first sample in the stream
    std::int32_t deltaFrames; // position inside the block, as the plug-in dated it
    std::array<std::uint8_t, 3> bytes;

    // Position of the event in the stream, in samples.
    std::int64_t position() const { return blockStart + deltaFrames; }
};

// A VST 2 plug-in loaded into this process, with the host side of the interface: the host
// callback (version 2400, sample rate, block size, vendor and product, capabilities), the
// collection of the MIDI events the plug-in sends, and the calls to open, resume, stream,
// suspend and close it. Works with any VST 2 plug-in, not only ours: mono material is handed
// to every input the plug-in announces, and its outputs are mixed back to mono.
//
// Single-threaded: the caller's thread plays both the host's user-interface and audio
// threads.
class PluginHost {
public:
    static constexpr VstIntPtr kHostVersion = 2400;
    static constexpr const char* kHostVendor = "TAVI project";
    static constexpr const char* kHostProduct = "tavi";
    // effVendorSpecific index with which the TAVI plug-in is asked (value 1) to date the MIDI
    // events it sends exactly, relative to the block that carries them, even before or after
    // that block, instead of inside it as hosts that play the events need. It answers 1.
    static constexpr VstInt32 kExactEventDatesOpcodeIndex = kVendorExactEventDates;

    // Loads the shared object at path and creates the plug-in through its entry function
    // (VSTPluginMain, main or main_macho). Throws HostError naming path and the reason.
    PluginHost(const std::string& path, float sampleRate, int blockSize);
    // Closes the plug-in (suspending it first when needed) and unloads it.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    AEffect* effect() const { return effect_; }
    const std::string& path() const { return path_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
        void* ptr = nullptr, float opt = 0.0f);

    // Identity, read through the dispatcher; empty when the plug-in does not say.
    std::string effectName();
    std::string vendorString();
    std::string productString();
    VstIntPtr vendorVersion() { return dispatch(effGetVendorVersion); }
    VstIntPtr vstVersion() { return dispatch(effGetVstVersion); }
    VstIntPtr category() { return dispatch(effGetPlugCategory); }
    // Asks the plug-in a capability: 1 yes, -1 no, 0 don't know.
    VstIntPtr canDo(const std::string& capability);

    int numParams() const { return effect_->numParams; }
    std::string parameterName(int index);
    std::string parameterLabel(int index);
    std::string parameterDisplay(int index);
    float parameterValue(int index);
    // Sets a parameter's host value, as a host's automation does.
    void setParameter(int index, float value) { effect_->setParameter(effect_, index, value); }
    // The latency the plug-in reports (initialDelay), in samples.
    int latency() const { return effect_->initialDelay; }
    // Sets a parameter from text through effString2Parameter; false when the plug-in refuses.
    bool setParameterFromText(int index, const std::string& text);

    // Asks the plug-in for exact event dates (see kExactEventDatesOpcodeIndex); false when it
    // does not offer them. Call before streaming.
    bool askExactEventDates();
    // Hands our plug-in the rules of its live clean-up (see kVendorCleanupRules); false when it
    // does not take them. Call before streaming.
    bool setCleanupRules(const CleanupSettings& rules);

    // open -> sample rate and block size -> resume -> process... -> suspend -> (close).
    void resume();
    void suspend();
    // Streams one block of mono samples through processReplacing (n <= block size). Output
    // is the mean of the plug-in's outputs (channel 0 alone when it has one).
    void processBlock(const float* input, float* output, int n);
    bool resumed() const { return resumed_; }

    float sampleRate() const { return sampleRate_; }
    int blockSize() const { return blockSize_; }
    std::int64_t samplesStreamed() const { return samplesStreamed_; }

    const std::vector<CollectedMidiEvent>& midiEvents() const { return midiEvents_; }
    // Non-MIDI events received (sysex and others), counted but not kept.
    std::int64_t otherEventCount() const { return otherEvents_; }
    bool wantsMidi() const { return wantsMidi_; }
    // Number of audioMasterAutomate calls received.
    std::int64_t automationCount() const { return automations_; }

    // What audioMasterSizeWindow (width, height in pixels) does: the editor's window resizes
    // itself (EditorWindow installs it); it answers whether it did. Without one the host
    // answers 0.
    void onSizeWindow(std::function<bool(int width, int height)> handler)
    {
        sizeWindow_ = std::move(handler);
    }

    // The callback handed to plug-ins. Public so tests can call it as a plug-in would.
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
        VstIntPtr value, void* ptr, float opt);

private:
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    std::string dispatchText(VstInt32 opcode, VstInt32 index);
    void collectEvents(const VstEvents* events);

    std::string path_;
    void* library_ = nullptr;
    AEffect* effect_ = nullptr;
    float sampleRate_;
    int blockSize_;
    bool resumed_ = false;
    bool processing_ = false;
    std::int64_t blockIndex_ = -1;
    std::int64_t samplesStreamed_ = 0;
    std::int64_t currentBlockStart_ = 0;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float*> inputPointers_;
    std::vector<float*> outputPointers_;
    std::vector<CollectedMidiEvent> midiEvents_;
    std::int64_t otherEvents_ = 0;
    std::int64_t automations_ = 0;
    bool wantsMidi_ = false;
    std::function<bool(int, int)> sizeWindow_;
};
