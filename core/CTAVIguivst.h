#pragma once

#include "core/CTAVI_vst.h"
#include "core/ParameterTable.h"
#include "core/VendorRequests.h"

#include <atomic>
#include <cstdint>

#include <string>
#include <vector>

class AEffEditor;
class CTAVIguivst;
class TNoteOut;
class TRTRecording;
class TRecordingWriter;

// Makes the plug-in's editor for the effect (the editor library defines it); the editor
// registers itself with the effect, which owns it from then on.
AEffEditor* createTAVIGUIEditor(CTAVIguivst* effect);

// The finished effect as a VST 2 plug-in: the parameters of the table (93, a file name chosen in
// the editor, is inert for hosts) with the names, labels and displays of the parameter table, the echo guard
// between the editor and host automation, the vendor-specific requests, and the state chunk that
// hosts save with a session (every parameter and the recording's file name; a session saved
// before the chunk existed holds the parameters, which the host restores one by one). The outputs and
// when they close and the file is written (host suspend, 3 whole seconds of silence, the file
// output switched off, destruction) are the effect's own (TaviEffect, completed here with its
// outputs); the methods below keep their names and forward to it.
//
// Threads: recognize, suspendBySilence and internal_resume run on the audio thread; the
// parameter calls and output switches on the host's or the editor's thread; device and file
// switches set from the audio thread are carried out by the effect's switch worker.
class CTAVIguivst : public CTAVI_vst {
public:
    // The parameter indices of the table (kParamInstrument ... kParamFileOut, kNumParams).
    using enum ParamIndex;

    // Whole seconds of silence after which the outputs close and the recording is written.
    static constexpr unsigned SILENS_TO_SUSPEND = TaviEffect::SILENS_TO_SUSPEND;
    static constexpr std::size_t kFileNameSize = TaviEffect::kFileNameSize;
    static constexpr const char* kDefaultFileName = TaviEffect::kDefaultFileName;

    // The vendor-specific requests the effect answers (core/VendorRequests.h).
    static constexpr VstInt32 kVendorSetOutputFile = ::kVendorSetOutputFile;
    static constexpr VstInt32 kVendorMidiQueue = ::kVendorMidiQueue;
    static constexpr VstInt32 kVendorExactEventDates = ::kVendorExactEventDates;
    static constexpr VstInt32 kVendorLevelTap = ::kVendorLevelTap;

    // The error texts when a MIDI device cannot be opened.
    static constexpr const char* kNoDeviceLayerText = TaviEffect::kNoDeviceLayerText;
    static constexpr const char* kDeviceErrorTitle = TaviEffect::kDeviceErrorTitle;

    explicit CTAVIguivst(audioMasterCallback audioMaster);
    ~CTAVIguivst() override;

    // Host entries.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    bool canParameterBeAutomated(VstInt32 index) override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    // The state chunk (core/StateChunk.h): every parameter and the recording's file name, for
    // the host to save with the session; the same for a preset and a bank. The bytes stay
    // valid until the next getChunk or the effect's end. Host's thread.
    VstInt32 getChunk(void** data, bool isPreset) override;
    // Restores a chunk of getChunk's: the file name, then every parameter as the host's
    // setParameter would set it. A chunk that is not one (another magic or version, cut short,
    // lengths that do not add up, a value that is not a number) is refused whole: answers 0
    // and changes nothing. Answers 1 when applied. Host's thread.
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    // Applies a value and nothing more.
    void inner_chgParameter(VstInt32 index, float value)
    {
        effect.inner_chgParameter(index, value);
    }
    // From the editor: applies the value and reports it to the host as automation.
    void chgParameter(VstInt32 index, float value);
    // Lets the editor's controls follow a value. Any thread: the editor never touches its
    // window from a thread other than its own.
    void sendParameterToEditor(int index, float value) override;

    // Output switches (host's or editor's thread).
    void setVstOut(float value) { effect.setVstOut(value); }
    void setMIDIOut(float value) { effect.setMIDIOut(value); }
    void setDevice(float value) { effect.setDevice(value); }
    bool tryOpenDevice(float value) { return effect.tryOpenDevice(value); }
    void closeDevice() { effect.closeDevice(); }
    void setFileOut(float value) { effect.setFileOut(value); }

    // Writes the recording now on this thread (not the audio thread). True when there was
    // nothing to write or the file was written; false keeps the recording.
    bool saveFile() { return effect.saveFile(); }
    // Closes the device output and the recording and writes the recording (file output on).
    void closeListenersAndSaveFile() { effect.closeListenersAndSaveFile(); }

    // The output file name; the editor reads and writes this buffer directly.
    char* getOutputFileName() { return effect.getOutputFileName(); }
    // Sets the output file name; false (nothing changed) for null, empty or too long names.
    bool setOutputFileName(const char* name) { return effect.setOutputFileName(name); }
    // A copy of the output file name, taken under its lock. Not on the audio thread.
    std::string copyOutputFileName()
    {
        char text[kFileNameSize] = {};
        effect.copyOutputFileName(text, sizeof text);
        return text;
    }

    bool isFileOutEnabled() const { return effect.isFileOutEnabled(); }
    bool areOutputsClosed() const { return effect.areOutputsClosed(); }
    bool isDeviceOutEnabled() const { return effect.isDeviceOutEnabled(); }
    TRTRecording& getRecording() { return effect.getRecording(); }
    TRecordingWriter& getRecordingWriter() { return effect.getRecordingWriter(); }

    // The editor's scale the user chose (pixels per unit of its base size; 0: none), kept in
    // the state chunk. Any thread.
    float getEditorScale() const { return editorScale.load(std::memory_order_relaxed); }
    // Takes 0 or a scale from kStateChunkMinScale to kStateChunkMaxScale; anything else
    // leaves the value as it is.
    void setEditorScale(float scale);

    // The interface's number format: whole part, point and decimals, eight characters in all
    // (1.0 gives "1.000000", 12.0 "12.00000"); "Huge!" above 99999999 or below -9999999.
    static void float2string(float value, char* text, std::size_t size);

protected:
    // Makes the listener that plays on MIDI device number `device`; throws std::runtime_error
    // carrying the device layer's text when the device cannot be opened.
    TNoteOut* createDeviceOutput(unsigned device) override;

private:
    // The clean-up and the look-ahead set the latency: the host hears of a change.
    void followParameter(VstInt32 index);

    std::atomic<std::int32_t> echoGuard { 0 };
    std::atomic<float> editorScale { 0.0f };
    // The last chunk handed to the host.
    std::vector<unsigned char> chunk;
};
