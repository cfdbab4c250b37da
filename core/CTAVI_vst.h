#pragma once

#include "core/AudioEffectX.h"
#include "core/AudioGate.h"
#include "core/BaseParameters.h"
#include "core/HostMidiEvents.h"
#include "engine/TRealTimeTS107.h"
#include "routing/IHostMidiSink.h"
#include "routing/THostEventQueue.h"
#include "routing/TNoteRecorder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class TVSTMIDIOut;

// The effect at its base level: a pass-through with a listener attached. It answers the
// host's questions about identity and capabilities, keeps the three base parameters
// (polyphony, sensitivity, velocity), the suspended state and the counters of processed and
// silent samples, hands every audio block to the recognition hook `recognize`, and prepares
// the per-note level bytes the editor's level display shows.
//
// The host's sample rate (effSetSampleRate, effSetBlockSizeAndSampleRate; asked from the host
// when it never gives one) takes effect while processing is off: at once when the host sets it
// with processing off, else at the next resume. The MIDI messages for the host are collected
// per block and delivered in one call at the end of the block (see THostEventQueue).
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

    // Queues one MIDI message for the host. On the thread inside an audio entry it is dated
    // deltaFrames samples after the block's start and goes out at the block's end (at 0 when
    // that date lies before the block, in a later block when after it); from any other thread
    // it goes out at the start of the next block. Never allocates.
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept override;
    // Whether the host gets the messages' exact dates, outside the block too, instead of dates
    // inside the block (for hosts that ask for them with a vendor request). Any thread.
    void setExactEventDates(bool exact) noexcept { hostEvents.SetExactDates(exact); }
    // Whether the calling thread is inside an audio entry of this effect. Any thread.
    bool isInsideAudioEntry() const noexcept
    {
        return processingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Messages for the host that could not be kept (the queue was full). Any thread.
    std::uint64_t getDroppedHostEvents() const noexcept { return hostEvents.Dropped(); }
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
    // Builds the detector for the host's rate, if that changed: the rate given with
    // effSetSampleRate, or the host's answer when it never gave one. Suspends first if
    // processing runs. Host's thread, never the audio thread.
    void adoptSampleRate();
    // The detector now runs at `rate` (whole samples per second). Host's thread.
    virtual void sampleRateChanged(int rate);

    // Before the detector and the recorder, which send to it until they are gone.
    THostEventQueue hostEvents;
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

private:
    // The start of both audio entries: recognition of the block, then the delivery of the
    // block's MIDI messages to the host. Answers the input channel (null when the host gives
    // none). Audio thread.
    const float* listen(float** inputs, VstInt32 sampleFrames) noexcept;
    void deliverHostEvents(VstInt32 sampleFrames) noexcept;

    // The rate the host gave with effSetSampleRate or effSetBlockSizeAndSampleRate; 0: none.
    std::atomic<float> givenRate { 0.0f };
    // The thread inside an audio entry of this effect (none between blocks).
    std::atomic<std::thread::id> processingThread {};
    AudioGate audioGate;
    THostEventQueue::Event takenEvents[HostEventList::kCapacity];
    HostEventList hostEventList;

    // Copies of the detector's last frame for the level display (editor thread).
    std::vector<float> levelIntensities;
    std::unique_ptr<bool[]> levelStates;
};
