#pragma once

#include "core/SampleRates.h"
#include "notes/BankNotes.h"
#include "core/AudioGate.h"
#include "core/CleanupStage.h"
#include "core/InputLevel.h"
#include "core/PassThroughDelay.h"
#include "core/SentNotes.h"
#include "core/ParameterTable.h"
#include "engine/TRealTimeTS107.h"
#include "routing/IHostMidiSink.h"
#include "routing/THostEventQueue.h"
#include "routing/TNoteRecorder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class OutputSwitchWorker;
class TaviEffect;
struct TaviLevelTap;
class TNoteOut;
class TRTRecording;
class TRecordingWriter;
class TVSTMIDIOut;

// What the effect needs of the plug-in format that carries it. Each format implements it in
// its boundary files (VST 2: the effect classes CTAVI_vst and CTAVIguivst; LV2: CTAVI_lv2).
class ITaviEffectHost {
public:
    // The host's sample rate when the format has not been given one; 0 or less when the host
    // knows none. Host's thread, never the audio thread.
    virtual float askSampleRate() = 0;
    // The rate to build the detector for at construction, known without asking the host
    // anything (a host may call back into a plug-in from any callback, and the effect is not
    // built yet); 0 or less: none, the fallback rate until the host gives one. The constructing
    // thread.
    virtual float startSampleRate() { return askSampleRate(); }

    // Whether the calling thread may be the host's real-time thread although it is outside
    // an audio block (hosts that set parameters there between blocks say so). Any thread.
    virtual bool isRealtimeThread() { return false; }

    // A base parameter (0..2) changed: hosts that show values refresh them. The thread that
    // set it.
    virtual void baseParameterChanged() { }

    // The effect changed a parameter by itself (a device that failed to open): an editor
    // follows. The thread that switched the output.
    virtual void sendParameterToEditor(int /*index*/, float /*value*/) { }

    // Makes the listener that plays on MIDI device number `device`; throws std::runtime_error
    // carrying the device layer's text when the device cannot be opened. The thread that
    // switches the output.
    virtual TNoteOut* createDeviceOutput(unsigned device);

    // Hands converted samples on to the detector (2 bytes per sample) through
    // TaviEffect::deliverToDetector; a format may watch them. Audio thread.
    virtual void handToDetector(TaviEffect& effect, std::int16_t* samples, long n) noexcept;

protected:
    ~ITaviEffectHost() = default;
};

// The effect without a plug-in format: the detector and the note recorder with their three
// outputs (the host's MIDI, a MIDI device on JACK, a recording written as a Standard MIDI
// File), the parameter values of the table, the recognition hook that feeds the detector, the
// suspended state with the 3-second silence rule, the sample rate, the output switches and the
// recording's lifecycle (written on suspend, after silence, when switched off and on
// destruction), and the level bytes of the editor's level display.
//
// Built in two steps, as the effect classes are: the constructor makes the core (detector,
// recorder, host output, base parameters 0..2); addOutputs() completes it with the equalizer,
// the device and file outputs and the output parameters.
//
// A block of audio runs between beginBlock() and endBlock(). The MIDI messages for the host
// are collected per block (THostEventQueue) and the format takes them with takeHostEvents()
// before endBlock(), dated inside the block in time order.
//
// The device and file switches (parameters 88, 89 and 94) open and close devices and write
// files: set from a thread that may be the audio thread (inside a block, or a host that reports
// its real-time thread), they are handed to a worker thread (OutputSwitchWorker); from any other
// thread they are carried out before the call returns. The file is never written on the audio
// thread: after silence the audio thread only hands the finished recording to the writer's
// worker thread (TRecordingWriter). A write that fails keeps the recording for the next one.
//
// Threads: the block calls, recognize, suspendBySilence and internal_resume run on the audio
// thread; parameter changes, the output switches, suspend and resume on the host's or the
// editor's thread, as each method says.
class TaviEffect : public IHostMidiSink {
public:
    // The detector's bank: 84 notes, the 440 Hz note at index 45 (MIDI key = index + 24).
    static constexpr int kA440Index = 45;
    static constexpr int kNotesCount = kBankNotes;
    // Sample rates the detector can be built for. Below 4,000 Hz it would have no whole
    // resonator block per 1/4000 s and no whole frame; absurdly high rates are not audio.
    // Outside this range (or when the host gives no rate) the detector is built for
    // kFallbackRate.
    static constexpr int kMinDetectorRate = 4000;
    static constexpr int kMaxDetectorRate = 1536000;
    static constexpr int kFallbackRate = kFallbackSampleRate;
    // The rate the detector is built for when the host reports `hostRate`.
    static int detectorRateFor(float hostRate);

    // The 16-bit sample buffer holds at least this many samples; bigger host blocks are
    // handed to the detector in pieces of the buffer's size.
    static constexpr int kMinSampleBuffer = 4096;
    static constexpr int kMaxSampleBuffer = 65536;

    // Whole seconds of silence after which the outputs close and the recording is written.
    static constexpr unsigned SILENS_TO_SUSPEND = 3;
    static constexpr std::size_t kFileNameSize = 512;
    // The recording's file in the Documents folder unless the format names its own.
    static constexpr const char* kDefaultFileName = "TAVI_VST_out.mid";
    // The error text when no MIDI device layer can be reached.
    static constexpr const char* kNoDeviceLayerText = "Communication with MIDIServer failed.";
    static constexpr const char* kDeviceErrorTitle
        = "Error opening MIDI device. It might be already open by the host.";

    // Builds the core for the format's start rate (host.startSampleRate(); 44100 when it knows
    // none), with a sample buffer for blocks of `blockSize`. The host output is attached; the
    // base parameters hold 0 until the format sets their start values. `host` must outlive the
    // effect. Not on the audio thread.
    TaviEffect(ITaviEffectHost& host, long blockSize);
    // Carries out switches still requested, then writes a recording not yet written (after
    // any write in progress).
    ~TaviEffect();
    TaviEffect(const TaviEffect&) = delete;
    TaviEffect& operator=(const TaviEffect&) = delete;

    // The second construction step: equalizer on, the recording's file `defaultFileName` in the
    // Documents folder, the recording attached (closed until the file output is switched on),
    // the switch worker. Once; not on the audio thread.
    void addOutputs(const char* defaultFileName = kDefaultFileName);
    bool hasOutputs() const { return recording != nullptr; }

    // ---- parameters (host's or editor's thread; the audio thread too: the switches then go
    // to the worker) --------------------------------------------------------------------------

    // A base parameter's (0..2) start value, applied as inner_chgParameter does but without a
    // word to the host (constructors). Other indices change nothing.
    void setStartValue(int index, float value) { applyBaseParameter(index, value); }
    // Applies a host value and nothing more (inner_chgParameter). Base parameters are held to
    // 0..1 and NaN is refused; indices from 3 on act only once the outputs exist.
    void inner_chgParameter(int index, float value);
    // The host value in force (0 for unknown indices).
    float getParameter(int index) const;
    // The same in the user's units (see ParameterTable.h); index must be in the table.
    void setUserValue(int index, float userValue);
    float getUserValue(int index) const;

    // ---- audio (audio thread) -------------------------------------------------------------

    // Opens a block: false while the detector is being rebuilt for a new rate (the block then
    // passes through unheard and endBlock must not follow).
    bool beginBlock() noexcept;
    // The recognition hook: converts the block to 16-bit samples, counts silence (suspending
    // the effect, closing the outputs after 3 whole seconds) and hands every block with sound
    // to the detector after reopening the outputs. Never allocates, never waits.
    void recognize(const float* samples, long n) noexcept;
    // Passes the block's audio through, delayed by the latency in force (getLatencySamples()
    // as of the block's start), adding it to `out` with `adding`. in and out may be the same
    // buffer. Between beginBlock() and endBlock(); a block that could not begin is copied
    // as it is. Never allocates, never waits.
    void passThrough(const float* in, float* out, long n, bool adding) noexcept;
    // Moves at most `room` of the block's messages for the host into `out`, in time order and
    // dated inside the block of n samples (see THostEventQueue::TakeBlock); answers how many.
    int takeHostEvents(std::int32_t n, THostEventQueue::Event* out, int room) noexcept;
    void endBlock() noexcept;
    // Whether the calling thread is inside a block. Any thread.
    bool isInsideAudioEntry() const noexcept
    {
        return processingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // Leaves the suspended state after silence: reopens the device output and the recording
    // (file output on) once the outputs were closed, and the host output.
    void internal_resume() noexcept;
    // For a silent block: what suspend does, once; after 3 whole seconds of silence the
    // outputs close and the recording goes to the writer's thread.
    void suspendBySilence() noexcept;
    bool isSuspended() const { return suspended.load(std::memory_order_relaxed) != 0; }

    // ---- latency (any thread) ------------------------------------------------------------

    // The latency the settings ask for, in samples at the detector's rate: the look-ahead of
    // the clean-up in whole analysis frames, 0 with the clean-up off (and before addOutputs). Formats report it to
    // the host; the audio and the notes follow it from the next block on.
    int getLatencySamples() const noexcept;
    bool isCleanupOn() const noexcept { return cleanupValue.load(std::memory_order_relaxed) != 0.0f; }
    // The look-ahead in whole analysis frames of 10 ms.
    int getLookAheadFrames() const noexcept;

    // ---- host's thread ---------------------------------------------------------------------

    // The host stops processing: the detector is reset, the host output closed, the recorder
    // told the sound stopped (once per stop); then the device output and the recording close
    // and the recording is written (file output on).
    void suspend();
    // The rate the host gave (0 or less: none given).
    void setGivenSampleRate(float rate);
    // Builds the detector for the host's rate if that changed: the rate given, or the host's
    // answer when it never gave one (a rate the host gives while answering wins). Suspends
    // first if processing runs. While processing is off (or at resume); inside a block it does
    // nothing (the next resume adopts the rate).
    void adoptSampleRate();
    // Grows the sample buffer to hold n samples. Only while the host does not process.
    void reserveSampleBuffer(long n);

    // ---- outputs (host's or editor's thread, or the switch worker) --------------------------
    void setVstOut(float value);
    void setMIDIOut(float value);
    void setDevice(float value);
    bool tryOpenDevice(float value);
    void closeDevice();
    void setFileOut(float value);
    // Writes the recording now on this thread. True when there was nothing to write or the
    // file was written; false keeps the recording.
    bool saveFile();
    // saveFile, telling the user why when the file could not be written (and, with lastChance,
    // that the recording goes with the effect).
    void saveFileOrReport(bool lastChance = false);
    // Closes the device output and the recording and writes the recording (file output on).
    void closeListenersAndSaveFile();

    // The output file name. The buffer is for the editor, which reads and writes it on its
    // own thread; other threads use copyOutputFileName and the setters.
    char* getOutputFileName() { return outputFileName; }
    // Sets the output file name; false (nothing changed) for null, empty or too long names.
    bool setOutputFileName(const char* name);
    // The same without waiting (the audio thread): false also while a write holds the name.
    bool trySetOutputFileName(const char* name) noexcept;
    // Copies the name into text (`size` bytes, always zero-terminated).
    void copyOutputFileName(char* text, std::size_t size);
    // The same without waiting (the audio thread): false while a write holds the name.
    bool tryCopyOutputFileName(char* text, std::size_t size) noexcept;

    bool isFileOutEnabled() const { return fileOutEnabled.load() != 0; }
    bool areOutputsClosed() const { return outputsClosed.load() != 0; }
    bool isDeviceOutEnabled() const { return deviceOutEnabled.load() != 0; }

    // Whether the host gets the messages' exact dates, outside the block too, instead of dates
    // inside the block (for hosts that place events on their own timeline). Any thread.
    void setExactEventDates(bool exact) noexcept { hostEvents.SetExactDates(exact); }
    // Messages for the host that could not be kept (the queue was full). Any thread.
    std::uint64_t getDroppedHostEvents() const noexcept { return hostEvents.Dropped(); }

    // Replaces the level tap that hands the host every frame's per-note levels (null or no
    // function: none). Not on the audio thread.
    void setLevelTap(const TaviLevelTap* tap);

    // ---- level display (editor thread) ----------------------------------------------------
    void getIntenseToVector(std::vector<unsigned char>& levels);
    // The keys of the notes sent (after the clean-up) since the last call.
    SentKeys takeSentKeys() noexcept { return sentNotes.take(); }
    float getMaxIntense() const { return maxIntense; }

    // ---- what the effect is made of (tests, the editor's tuning pages) ---------------------
    TRealTimeTS107& getDetector() { return detector; }
    TNoteRecorder& getRecorder() { return recorder; }
    TVSTMIDIOut* getHostMidiOut() { return hostMidiOut; }
    TRTRecording& getRecording() { return *recording; }
    TRecordingWriter& getRecordingWriter() { return *writer; }
    std::uint32_t getSilentSamples() const { return silentSamples.load(std::memory_order_relaxed); }
    int getSampleBufferCapacity() const
    {
        return sampleBufferCapacity.load(std::memory_order_relaxed);
    }

    // Hands converted samples to the detector itself. Audio thread.
    void deliverToDetector(std::int16_t* samples, long n) noexcept;

    // IHostMidiSink: the host output's clock, and its messages, queued for the block (inside
    // a block, dated deltaFrames after its start) or for the start of the next block (from any
    // other thread). Never allocates.
    std::int64_t getSamplesProcessed() const noexcept override
    {
        return samplesProcessed.load(std::memory_order_relaxed);
    }
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept override;
    // The latency in force on the audio thread (the one asked for, from the next block on).
    std::int32_t getOutputLatency() const noexcept override { return stage.appliedLatency(); }

    // The rules of the live clean-up (a host that converts files sets its own). Not while audio
    // runs.
    void setCleanupRules(const CleanupSettings& rules) noexcept;
    TCleanupStage& getCleanupStage() { return stage; }

private:
    bool applyBaseParameter(int index, float value);
    // Hands the clean-up's switch and look-ahead to the stage.
    void requestCleanup() noexcept;
    // Once per stop (suspend or silence): resets the detector, closes the host MIDI output,
    // brings its clock back in step with the processed samples and stops the recorder's
    // listeners.
    void suspendBase() noexcept;
    void internalResumeBase() noexcept;
    // Parameters 88, 89 and 94: on the worker when the caller may be the audio thread.
    void switchOutput(int index, float value);
    void applySwitch(int index, float value);
    // Whether the calling thread may be the host's audio thread: inside a block, or the host
    // says it calls from its real-time thread. Any thread.
    bool mayBeAudioThread();
    void closeListeners() noexcept;
    void closeListenersAndHandOver() noexcept;
    // Shows that the recording could not be written to fileName, why, and what became of the
    // recording, and logs it. Any thread but the audio thread (the writer's worker calls it
    // for hand-overs).
    static void reportFailedWrite(
        const char* fileName, const std::string& error, const char* outcome);
    static constexpr const char* kRecordingKept
        = "The recording is kept and written with the next one.";
    // Samples of the detector's partial frame that a detector reset is about to drop; keeps
    // them in the recording's timeline. Call just before suspending.
    void keepPartialFrame() noexcept;

    static const int kSwitchParameters[3];

    ITaviEffectHost& host;
    // Before the detector and the recorder, which send to it until they are gone.
    THostEventQueue hostEvents;
    TRealTimeTS107 detector;
    // The notes the recorder sends, for the editor; before the recorder, whose listener
    // publishes into it.
    SentNotesHandover sentNotes;
    // Owns its listeners, the host MIDI output first.
    TNoteRecorder recorder;
    // The detector's frame handler and the recorder's detector: the live clean-up.
    TCleanupStage stage;
    TVSTMIDIOut* hostMidiOut = nullptr; // owned by the recorder
    TNoteOut* levelTap = nullptr; // attached to the recorder while set
    std::atomic<std::int32_t> hostOutputEnabled { 1 };
    std::unique_ptr<std::int16_t[]> sampleBuffer; // 16-bit copies of a block for the detector
    std::atomic<int> sampleBufferCapacity { 0 };
    std::atomic<std::int64_t> samplesProcessed { 0 };
    std::atomic<std::uint32_t> silentSamples { 0 };
    std::atomic<float> paramValues[kBaseParamCount];
    float maxIntense = 0.0f;
    std::atomic<std::int32_t> suspended { 1 };

    // The rate the host gave; 0: none.
    std::atomic<float> givenRate { 0.0f };
    // The thread inside a block (none between blocks).
    std::atomic<std::thread::id> processingThread {};
    AudioGate audioGate;

    TNoteOut* deviceOut = nullptr; // attached to the recorder while open; under its lock
    TRTRecording* recording = nullptr; // attached to the recorder, which owns it
    std::unique_ptr<TRecordingWriter> writer;
    std::mutex switchLock; // one output switch at a time, worker or caller
    std::unique_ptr<OutputSwitchWorker> switches;
    std::atomic<std::int32_t> fileOutEnabled { 0 };
    // Hosts may automate from the audio thread while the editor reads: each value is atomic.
    std::atomic<float> equalizer[kEqualizerCount];
    std::atomic<float> deviceValue { 0.0f };
    std::atomic<std::int32_t> deviceOutEnabled { 0 };
    std::atomic<float> instrumentValue { 0.0f };
    std::atomic<float> channelValue { 0.0f };
    std::atomic<float> activePage { 0.0f };
    std::atomic<float> cleanupValue { 0.0f };
    std::atomic<float> lookAheadValue { 0.0f };
    PassThroughDelay passDelay; // audio thread, prepared with the detector's rate
    InputLevel inputLevel; // audio thread, while the clean-up is on
    char outputFileName[kFileNameSize] = {};
    // Guards outputFileName between the threads that set or use it and the audio thread,
    // which only tries it and never waits for it.
    std::mutex fileNameMutex;
    std::atomic<std::int32_t> outputsClosed { 1 };
    std::atomic<unsigned long> knownRate { 0 }; // the detector's rate, samples per second

    // Silence bookkeeping of the audio thread: the silent samples already added to the
    // recording's timeline, and the samples processed when the detector was last reset.
    std::uint32_t silenceSeen = 0;
    std::int64_t framesOrigin = 0;

    // Copies of the detector's last frame for the level display (editor thread).
    std::vector<float> levelIntensities;
    std::unique_ptr<bool[]> levelStates;
};
