#pragma once

#include "core/AudioEffectX.h"
#include "core/BaseParameters.h"
#include "engine/TRealTimeTS107.h"
#include "routing/IHostMidiSink.h"
#include "routing/TNoteRecorder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TVSTMIDIOut;

// The effect at its base level: a pass-through with a listener attached. It answers the
// host's questions about identity and capabilities, keeps the three base parameters
// (polyphony, sensitivity, velocity), the suspended state and the counters of processed and
// silent samples, hands every audio block to the recognition hook `recognize`, and prepares
// the per-note level bytes the editor's level display shows.
//
// Threads: the audio entries, `recognize`, `suspendBySilence` and `internal_resume` run on
// the host's audio thread; everything else on the host's or the editor's user-interface
// thread unless noted.
class CTAVI_vst : public AudioEffectX, public IHostMidiSink {
public:
    // The unique ID "TAV1" under which hosts store the effect's settings.
    static constexpr VstInt32 kUniqueID = vstFourCC('T', 'A', 'V', '1');

    // The detector's bank: 84 notes, the 440 Hz note at index 45 (MIDI key = index + 24).
    static constexpr int kA440Index = 45;
    static constexpr int kNotesCount = 84;
    // Sample rates the detector can be built for. Below 4,000 Hz it would have no whole
    // resonator block per 1/4000 s and no whole frame; absurdly high rates are not audio.
    // Outside this range (or when the host gives no rate) the detector is built for
    // kFallbackRate.
    static constexpr int kMinDetectorRate = 4000;
    static constexpr int kMaxDetectorRate = 1536000;
    static constexpr int kFallbackRate = 44100;
    // The rate the detector is built for when the host reports `hostRate`.
    static int detectorRateFor(float hostRate);

    // The 16-bit sample buffer holds at least this many samples; bigger host blocks are
    // handed to the detector in pieces of the buffer's size.
    static constexpr int kMinSampleBuffer = 4096;
    static constexpr int kMaxSampleBuffer = 65536;

    CTAVI_vst(audioMasterCallback audioMaster, VstInt32 numParams);
    ~CTAVI_vst() override;

    // Host entries.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept override;
    void processReplacing(float** inputs, float** outputs,
        VstInt32 sampleFrames) noexcept override;
    void open() override;
    void close() override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    void setSampleRate(float rate) override;
    // The host announces its largest block: the sample buffer grows to it (while the host
    // has processing switched off), so the audio thread never allocates.
    void setBlockSize(VstInt32 size) override;
    void setBlockSizeAndSampleRate(VstInt32 size, float rate) override;
    void suspend() override;
    void resume() override;
    bool string2parameter(VstInt32 index, char* text) override;
    VstInt32 getPlugCategory() override { return kPlugCategAnalysis; }
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 8; }
    VstInt32 canDo(char* text) override;

    // Recognition hook, called with every block before it is passed through. Audio thread.
    virtual void recognize(const float* samples, long n) noexcept;
    // Audio thread: leaves the suspended state after silence (reopening the host output).
    virtual void internal_resume() noexcept;
    // Audio thread: what suspend does, for a silent block.
    virtual void suspendBySilence() noexcept;
    virtual bool isSuspended() const { return suspended.load(std::memory_order_relaxed) != 0; }
    // Writes the host report into the diagnostic log.
    virtual void logHostInfo();
    // Audio thread: once, on the first audio block.
    virtual void firstProcess() noexcept;

    // Parameters in user units; each answers true when it applied the value.
    bool setPolyphony(float polyphony); // 0..1
    float getPolyphony();
    bool setSensitivity(float decibels); // -40..0
    float getSensitivity();
    bool setVelocity(signed char velocity); // 1..127
    signed char getVelocity();

    // Whether the host accepts MIDI events from the effect.
    bool hostCanReceiveVstMidiEvent() { return canHostDo("receiveVstMidiEvent"); }
    // Whether the host asked the capability "sendVstMidiEvent".
    bool hostAskedForMidiEvents() const { return hostAskedMidi.load(std::memory_order_relaxed); }

    // Level bytes for the editor: one per bank note, 0..254 on a log scale relative to the
    // smoothed maximum, 255 for a sounding note. Editor thread.
    void getIntenseToVector(std::vector<unsigned char>& levels);
    float getMaxIntense() const { return maxIntense; }
    // Samples handed to the detector so far (before the current block while the detector
    // runs). Any thread.
    std::int64_t getSamplesProcessed() const noexcept override
    {
        return samplesProcessed.load(std::memory_order_relaxed);
    }
    std::uint32_t getSilentSamples() const
    {
        return silentSamples.load(std::memory_order_relaxed);
    }

    static constexpr const char* kEffectName = "TAVI Audio To MIDI VST";
    static constexpr const char* kVendorName = "KELMORAN";

    // The detector, for tests and the editor's tuning pages.
    TRealTimeTS107& getDetector() { return detector; }
    // The note recorder and the host MIDI output (owned by the recorder).
    TNoteRecorder& getRecorder() { return recorder; }
    TVSTMIDIOut* getHostMidiOut() { return hostMidiOut; }

    // Sends one MIDI message to the host at once as a one-event list, deltaFrames samples
    // into the current block; the host's answer is not looked at. The records live on the
    // stack: nothing is allocated. Audio thread for notes; any thread for program changes.
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept override;
    // Samples the 16-bit buffer holds. Any thread.
    int getSampleBufferCapacity() const
    {
        return sampleBufferCapacity.load(std::memory_order_relaxed);
    }

protected:
    // Stores and applies a base parameter (0..2); false for other indices.
    bool applyBaseParameter(VstInt32 index, float value);
    // Audio thread: hands converted samples to the detector (2 bytes per sample).
    virtual void deliverToDetector(std::int16_t* samples, long n) noexcept;
    // The recognition hook's work for one block, shared by the effect classes that install
    // it: silence count and suspend, resume, conversion and detector. Audio thread.
    void recognizeBlock(const float* samples, long n) noexcept;
    // Once per stop (suspend or silence): resets the detector, closes the host MIDI output,
    // brings its clock back in step with the processed samples and stops the recorder's
    // listeners. The thread that suspends.
    void enterSuspended() noexcept;
    // Grows the sample buffer to hold n samples (never on the audio thread).
    void reserveSampleBuffer(long n);

    TRealTimeTS107 detector;
    // The detector's frame handler; owns its listeners, the host MIDI output first.
    TNoteRecorder recorder;
    TVSTMIDIOut* hostMidiOut = nullptr; // owned by the recorder
    std::atomic<std::int32_t> hostOutputEnabled { 1 };
    std::unique_ptr<std::int16_t[]> sampleBuffer; // 16-bit copies of a block for the detector
    std::atomic<int> sampleBufferCapacity { 0 };
    std::atomic<std::int64_t> samplesProcessed { 0 };
    std::atomic<std::uint32_t> silentSamples { 0 };
    char programName[32] = {};
    std::atomic<float> paramValues[kBaseParamCount];
    float maxIntense = 0.0f;
    std::atomic<std::int32_t> suspended { 1 };
    std::atomic<bool> hostAskedMidi { false };
    std::atomic<bool> firstBlockPending { true };

private:
    // The start of both audio entries: the first-block request, then recognition of the
    // block. Answers the input channel (null when the host gives none). Audio thread.
    const float* listen(float** inputs, VstInt32 sampleFrames) noexcept;

    // Copies of the detector's last frame for the level display (editor thread).
    std::vector<float> levelIntensities;
    std::unique_ptr<bool[]> levelStates;
};
