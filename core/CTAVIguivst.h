#pragma once

#include "core/CTAVI_vst.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class AEffEditor;
class CTAVIguivst;
class TNoteOut;
class TRTRecording;
class TRecordingWriter;

// Makes the plug-in's editor for the effect (the editor library defines it); the editor
// registers itself with the effect, which owns it from then on.
AEffEditor* createTAVIGUIEditor(CTAVIguivst* effect);

// The finished effect: beside the host output of the effect core it drives a MIDI output
// device and a recording written as a Standard MIDI File, holds the equalizer and output
// parameters (93 in all, plus 93 and 94 between editor and effect), and decides when the
// outputs close and the file is written: on host suspend, after 3 whole seconds of silence,
// when the file output is switched off, and when the effect is destroyed.
//
// The file is never written on the audio thread: after silence the audio thread only hands the
// finished recording to the writer's worker thread (TRecordingWriter), without allocating or
// waiting. Host suspend, the file switch and destruction write on their own thread, after any
// write in progress. A write that fails keeps the recording for the next one.
//
// Threads: recognize, suspendBySilence and internal_resume run on the audio thread; the
// parameter calls and output switches on the host's or the editor's thread.
class CTAVIguivst : public CTAVI_vst {
public:
    static constexpr VstInt32 kNumParams = 93;
    static constexpr VstInt32 kParamEqualizerFirst = 3;
    static constexpr VstInt32 kEqualizerCount = 84; // parameters 3 to 86
    static constexpr VstInt32 kParamInstrument = 87;
    static constexpr VstInt32 kParamDevice = 88;
    static constexpr VstInt32 kParamMidiOut = 89;
    static constexpr VstInt32 kParamChannel = 90;
    static constexpr VstInt32 kParamHostOut = 91;
    static constexpr VstInt32 kParamActivePage = 92;
    // Between editor and effect only: a new output file name was chosen; the file output.
    static constexpr VstInt32 kParamFileNameChosen = 93;
    static constexpr VstInt32 kParamFileOut = 94;

    // Whole seconds of silence after which the outputs close and the recording is written.
    static constexpr unsigned SILENS_TO_SUSPEND = 3;
    static constexpr std::size_t kFileNameSize = 512;
    static constexpr const char* kDefaultFileName = "TAVI_VST_out.mid";

    // effVendorSpecific with index kVendorSetOutputFile ('TAVR') and ptr a zero-terminated path
    // sets the output file name (what the editor's file selector does); answers 1 when taken,
    // 0 for a null, empty or too long name. Hosts then switch parameter 94 on to record.
    static constexpr VstInt32 kVendorSetOutputFile = vstFourCC('T', 'A', 'V', 'R');
    // effVendorSpecific with index kVendorMidiQueue ('TAVQ') and ptr to two VstIntPtr: writes
    // the MIDI messages still waiting for the device output (the fullest destination) and how
    // many can wait, answers 1. A host streaming faster than real time waits on it so that no
    // note is dropped. Not on the audio thread.
    static constexpr VstInt32 kVendorMidiQueue = vstFourCC('T', 'A', 'V', 'Q');

    // The error text when no MIDI device layer can be reached.
    static constexpr const char* kNoDeviceLayerText = "Communication with MIDIServer failed.";
    static constexpr const char* kDeviceErrorTitle
        = "Error opening MIDI device. It might be already open by the host.";

    explicit CTAVIguivst(audioMasterCallback audioMaster);
    // Writes a recording not yet written (after any write in progress).
    ~CTAVIguivst() override;

    // Host entries.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void suspend() override;
    void resume() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Audio thread.
    void suspendBySilence() noexcept override;
    void internal_resume() noexcept override;

    // Applies a value and nothing more.
    void inner_chgParameter(VstInt32 index, float value);
    // From the editor: applies the value and reports it to the host as automation.
    void chgParameter(VstInt32 index, float value);
    // Lets the editor's controls follow a value. Any thread: the editor never touches its
    // window from a thread other than its own.
    void sendParameterToEditor(VstInt32 index, float value);

    // Output switches (host's or editor's thread).
    void setVstOut(float value);
    void setMIDIOut(float value);
    void setDevice(float value);
    bool tryOpenDevice(float value);
    void closeDevice();
    void setFileOut(float value);

    // Writes the recording now on this thread (not the audio thread). True when there was
    // nothing to write or the file was written; false keeps the recording.
    bool saveFile();
    // Closes the device output and the recording and writes the recording (file output on).
    void closeListenersAndSaveFile();

    // The output file name; the editor reads and writes this buffer directly.
    char* getOutputFileName() { return outputFileName; }
    // A copy of the output file name, taken under its lock. Not on the audio thread.
    std::string copyOutputFileName();
    // Sets the output file name; false (nothing changed) for null, empty or too long names.
    bool setOutputFileName(const char* name);

    bool isFileOutEnabled() const { return fileOutEnabled.load() != 0; }
    bool areOutputsClosed() const { return outputsClosed.load() != 0; }
    bool isDeviceOutEnabled() const { return deviceOutEnabled.load() != 0; }
    TRTRecording& getRecording() { return *recording; }
    TRecordingWriter& getRecordingWriter() { return *writer; }

    // The interface's number format: whole part, point and decimals, eight characters in all
    // (1.0 gives "1.000000", 12.0 "12.00000"); "Huge!" above 99999999 or below -9999999.
    static void float2string(float value, char* text, std::size_t size);

protected:
    // Makes the listener that plays on MIDI device number `device`; throws std::runtime_error
    // carrying the device layer's text when the device cannot be opened.
    virtual TNoteOut* createDeviceOutput(unsigned device);

private:
    void closeListeners() noexcept;
    void closeListenersAndHandOver() noexcept;
    // Samples of the detector's partial frame that a detector reset is about to drop; keeps
    // them in the recording's timeline. Call just before suspending.
    void keepPartialFrame() noexcept;
    // Asks the host its rate (not on the audio thread) and keeps it for the audio thread.
    unsigned long hostSampleRate();

    TNoteOut* deviceOut = nullptr; // attached to the recorder while open; under its lock
    TRTRecording* recording = nullptr; // attached to the recorder, which owns it
    std::unique_ptr<TRecordingWriter> writer;
    std::atomic<std::int32_t> fileOutEnabled { 0 };
    // Hosts may automate from the audio thread while the editor reads: each value is atomic.
    std::atomic<float> equalizer[kEqualizerCount];
    std::atomic<std::int32_t> echoGuard { 0 };
    std::atomic<float> deviceValue { 0.0f };
    std::atomic<std::int32_t> deviceOutEnabled { 0 };
    std::atomic<float> instrumentValue { 0.0f };
    std::atomic<float> channelValue { 0.0f };
    char outputFileName[kFileNameSize] = {};
    // Guards outputFileName between the threads that set or use it and the audio thread,
    // which only tries it when it hands a recording over and never waits for it.
    std::mutex fileNameMutex;
    std::atomic<float> activePage { 0.0f };
    std::atomic<std::int32_t> outputsClosed { 1 };
    std::atomic<unsigned long> knownRate { 0 }; // the host's rate, whole samples per second

    // Silence bookkeeping of the audio thread: the silent samples already added to the
    // recording's timeline, and the samples processed when the detector was last reset.
    std::uint32_t silenceSeen = 0;
    std::int64_t framesOrigin = 0;
};
