#pragma once

#include "core/AudioEffectX.h"
#include "core/BaseParameters.h"
#include "core/HostMidiEvents.h"
#include "core/TaviEffect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TVSTMIDIOut;

// The effect at its base level as a VST 2 plug-in: the host record, identity and capability
// answers, the base parameters (polyphony, sensitivity, velocity) with their names, displays and
// text entry, and the audio entries, which run every block through the recognition hook
// `recognize` and deliver the block's MIDI messages to the host in one call from inside the
// process call. What the effect does lives in the format-neutral TaviEffect that it owns and
// forwards to: the detector, the recorder and its outputs, the suspended state, the counters
// of processed and silent samples, the sample rate and the level bytes.
//
// The host's sample rate (effSetSampleRate, effSetBlockSizeAndSampleRate; asked from the host
// at resume when it never gave one, 44100 until then and when it knows none) takes effect while
// processing is off: at once when the host sets it with processing off, else at the next resume.
// The constructor asks the host nothing.
//
// The record's initialDelay is the effect's latency (the clean-up's look-ahead); the audio
// passes through delayed by it. Every audio entry brings the record up to date (Ardour reads it
// after each process call); the host hears of a change through ioChanged() from one of its
// other threads: the parameter call that changed it, or else the next editor idle, resume,
// suspend or rate change.
//
// Threads: the audio entries, `recognize`, `suspendBySilence` and `internal_resume` run on
// the host's audio thread; everything else on the host's or the editor's user-interface
// thread unless noted.
class CTAVI_vst : public AudioEffectX, protected ITaviEffectHost {
public:
    // The unique ID "TAV1" under which hosts store the effect's settings.
    static constexpr VstInt32 kUniqueID = vstFourCC('T', 'A', 'V', '1');

    // The detector's bank and rates, and the sample buffer's sizes (see TaviEffect).
    static constexpr int kA440Index = TaviEffect::kA440Index;
    static constexpr int kNotesCount = TaviEffect::kNotesCount;
    static constexpr int kMinDetectorRate = TaviEffect::kMinDetectorRate;
    static constexpr int kMaxDetectorRate = TaviEffect::kMaxDetectorRate;
    static constexpr int kFallbackRate = TaviEffect::kFallbackRate;
    static int detectorRateFor(float hostRate) { return TaviEffect::detectorRateFor(hostRate); }
    static constexpr int kMinSampleBuffer = TaviEffect::kMinSampleBuffer;
    static constexpr int kMaxSampleBuffer = TaviEffect::kMaxSampleBuffer;

    CTAVI_vst(audioMasterCallback audioMaster, VstInt32 numParams);
    ~CTAVI_vst() override;

    // Host entries.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept override;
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
    // The project's minor version (TaviVersion.h); AEffect::version is its major version.
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(char* text) override;
    // The base's opcodes; an editor idle also reports a latency change not yet reported.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
        float opt) override;

    // Recognition hook, called with every block before it is passed through. Audio thread.
    virtual void recognize(const float* samples, long n) noexcept;
    // Audio thread: leaves the suspended state after silence (reopening the host output).
    virtual void internal_resume() noexcept;
    // Audio thread: what suspend does, for a silent block.
    virtual void suspendBySilence() noexcept;
    virtual bool isSuspended() const { return effect.isSuspended(); }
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
    void getIntenseToVector(std::vector<unsigned char>& levels)
    {
        effect.getIntenseToVector(levels);
    }
    // The keys of the notes the effect sent since the last call. Editor thread.
    SentKeys takeSentKeys() noexcept { return effect.takeSentKeys(); }
    float getMaxIntense() const { return effect.getMaxIntense(); }
    // Samples handed to the detector so far (before the current block while the detector
    // runs). Any thread.
    std::int64_t getSamplesProcessed() const noexcept { return effect.getSamplesProcessed(); }
    std::uint32_t getSilentSamples() const { return effect.getSilentSamples(); }

    static constexpr const char* kEffectName = "TAVI Audio To MIDI VST";
    static constexpr const char* kVendorName = "KELMORAN";

    // The detector, for tests and the editor's tuning pages.
    TRealTimeTS107& getDetector() { return effect.getDetector(); }
    // The note recorder and the host MIDI output (owned by the recorder).
    TNoteRecorder& getRecorder() { return effect.getRecorder(); }
    TVSTMIDIOut* getHostMidiOut() { return effect.getHostMidiOut(); }
    // The format-neutral effect.
    TaviEffect& getEffect() { return effect; }

    // Queues one MIDI message for the host (see TaviEffect::sendMidiToHost): inside an audio
    // entry dated deltaFrames after the block's start, from any other thread for the start of
    // the next block. Never allocates.
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept
    {
        effect.sendMidiToHost(word, deltaFrames);
    }
    // Whether the host gets the messages' exact dates, outside the block too, instead of dates
    // inside the block (for hosts that ask for them with a vendor request). Any thread.
    void setExactEventDates(bool exact) noexcept { effect.setExactEventDates(exact); }
    // Whether the calling thread is inside an audio entry of this effect. Any thread.
    bool isInsideAudioEntry() const noexcept { return effect.isInsideAudioEntry(); }
    // Messages for the host that could not be kept (the queue was full). Any thread.
    std::uint64_t getDroppedHostEvents() const noexcept { return effect.getDroppedHostEvents(); }
    // Samples the 16-bit buffer holds. Any thread.
    int getSampleBufferCapacity() const { return effect.getSampleBufferCapacity(); }

protected:
    // The latency the record reports and the audio is delayed by. Any thread.
    VstInt32 latency() const noexcept;
    // Brings initialDelay up to the effect's latency; a change waits to be reported. Any thread.
    void followLatency() noexcept;
    // followLatency(), then a change not yet reported goes to the host with ioChanged(), unless
    // this may be the host's audio thread (a later call reports it then). Host's or editor's
    // thread.
    void reportLatency();

    // Audio thread: hands converted samples to the detector (2 bytes per sample).
    virtual void deliverToDetector(std::int16_t* samples, long n) noexcept;

    // ITaviEffectHost: the host's rate (asked only once the host holds the record; none at
    // construction), its real-time thread, the display refresh.
    float askSampleRate() override { return updateSampleRate(); }
    float startSampleRate() override { return 0.0f; }
    bool isRealtimeThread() override;
    void baseParameterChanged() override { updateDisplay(); }
    void handToDetector(TaviEffect& core, std::int16_t* samples, long n) noexcept override;

    // The effect itself, built after the record.
    TaviEffect effect;
    char programName[32] = {};
    std::atomic<bool> hostAskedMidi { false };

private:
    // Both audio entries: recognition of the block, the delivery of the block's MIDI messages
    // to the host, and the audio passed through delayed by the latency, added to the output
    // or replacing it. Audio thread.
    void processBlock(float** inputs, float** outputs, VstInt32 sampleFrames, bool adding) noexcept;
    void deliverHostEvents(VstInt32 sampleFrames) noexcept;

    THostEventQueue::Event takenEvents[HostEventList::kCapacity];
    HostEventList hostEventList;
    // A latency change that the host has not been told of.
    std::atomic<bool> latencyUnreported { false };
};
