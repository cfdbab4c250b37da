#pragma once

#include "core/ParameterTable.h"
#include "engine/TRealTimeTS107.h"
#include "routing/IHostMidiSink.h"
#include "routing/TNoteRecorder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TaviEffect;
class TNoteOut;
class TRTRecording;
class TRecordingWriter;
class TVSTMIDIOut;

// What the effect needs of the plug-in format that carries it. Each format implements it in
// its one boundary file (VST 2: the effect classes; LV2: the LV2 plug-in).
class ITaviEffectHost {
public:
    // The host's sample rate as the format learns it; 0 or less when the host gives none. Not
    // on the audio thread.
    virtual float askSampleRate() = 0;

    // One MIDI message word for the host, `deltaFrames` samples after the start of the block
    // being processed (see IHostMidiSink). Audio thread for notes; any thread for program
    // changes and the notes of opening and closing the host output. Must not allocate.
    virtual void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept = 0;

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

    // Hands converted samples to the detector (2 bytes per sample); a format may watch them.
    // Audio thread.
    virtual void deliverToDetector(TaviEffect& effect, std::int16_t* samples, long n) noexcept;

protected:
    ~ITaviEffectHost() = default;
};

// The effect without a plug-in format: the detector and the note recorder with their three
// outputs (the host's MIDI, a MIDI device on JACK, a recording written as a Standard MIDI
// File), the parameter values of the table, the recognition hook that feeds the detector, the
// suspended state with the 3-second silence rule, the output switches and the recording's
// lifecycle (written on suspend, after silence, when switched off and on destruction), and the
// level bytes of the editor's level display.
//
// Built in two steps, as the effect classes are: the constructor makes the core (detector,
// recorder, host output, base parameters 0..2); addOutputs() completes it with the equalizer,
// the device and file outputs and the output parameters.
//
// Threads: recognize, suspendBySilence and internal_resume run on the audio thread; parameter
// changes, the output switches, suspend and resume on the host's or the editor's thread, as
// each method says.
class TaviEffect : public IHostMidiSink {
public:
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

    // Whole seconds of silence after which the outputs close and the recording is written.
    static constexpr unsigned SILENS_TO_SUSPEND = 3;
    static constexpr std::size_t kFileNameSize = 512;
    static constexpr const char* kDefaultFileName = "TAVI_VST_out.mid";
    // The error text when no MIDI device layer can be reached.
    static constexpr const char* kNoDeviceLayerText = "Communication with MIDIServer failed.";
    static constexpr const char* kDeviceErrorTitle
        = "Error opening MIDI device. It might be already open by the host.";

    // Builds the core for the host's sample rate (asked through `host`), with a sample buffer
    // for blocks of `blockSize`. The host output is attached and open when processing starts;
    // the base parameters hold their start values (set through the host's hooks). `host` must
    // outlive the effect. Not on the audio thread.
    TaviEffect(ITaviEffectHost& host, long blockSize);
    // Writes a recording not yet written (after any write in progress).
    ~TaviEffect();
    TaviEffect(const TaviEffect&) = delete;
    TaviEffect& operator=(const TaviEffect&) = delete;

    // The second construction step: equalizer on, default file name in the Documents folder,
    // the recording attached (closed until the file output is switched on). Once.
    void addOutputs();
    bool hasOutputs() const { return recording != nullptr; }

    // ---- parameters (host's or editor's thread; hosts may also automate from the audio
    // thread, which the values survive but the output switches must not see) ----------------

    // Applies a host value and nothing more (inner_chgParameter). Base parameters are held to
    // 0..1; NaN is refused. Indices the core does not have change nothing.
    void inner_chgParameter(int index, float value);
    // The host value in force (0 for unknown indices).
    float getParameter(int index) const;
    // The same in the user's units (see ParameterTable.h).
    void setUserValue(int index, float userValue)
    {
        inner_chgParameter(
            index, fromUserValue(ParamTable[static_cast<std::size_t>(index)], userValue));
    }
    float getUserValue(int index) const
    {
        return toUserValue(ParamTable[static_cast<std::size_t>(index)], getParameter(index));
    }

    // ---- audio (audio thread) -------------------------------------------------------------

    // The recognition hook: converts the block to 16-bit samples, counts silence (suspending
    // the effect, closing the outputs after 3 whole seconds) and hands every block with sound
    // to the detector after reopening the outputs. Never allocates, never waits.
    void recognize(const float* samples, long n) noexcept;
    // Leaves the suspended state after silence: reopens the device output and the recording
    // (file output on) once the outputs were closed, and the host output.
    void internal_resume() noexcept;
    // For a silent block: what suspend does, once; after 3 whole seconds of silence the
    // outputs close and the recording goes to the writer's thread.
    void suspendBySilence() noexcept;
    // The core's own stop without the outputs of addOutputs: detector reset, host output
    // closed, recorder told the sound stopped. Once per stop.
    void suspendBase() noexcept;
    void internalResumeBase() noexcept;
    bool isSuspended() const { return suspended.load(std::memory_order_relaxed) != 0; }

    // ---- host's thread ---------------------------------------------------------------------

    // The host stops processing: the base stop, then the device output and the recording
    // close and the recording is written (file output on).
    void suspend();
    // The host starts processing again: learns the host's rate again.
    void resume();
    // Grows the sample buffer to hold n samples. Only while the host does not process.
    void reserveSampleBuffer(long n);
    // Asks the host's rate (not on the audio thread) and keeps it for the audio thread.
    unsigned long hostSampleRate();

    // ---- outputs (host's or editor's thread) ----------------------------------------------
    void setVstOut(float value);
    void setMIDIOut(float value);
    void setDevice(float value);
    bool tryOpenDevice(float value);
    void closeDevice();
    void setFileOut(float value);
    // Writes the recording now on this thread. True when there was nothing to write or the
    // file was written; false keeps the recording.
    bool saveFile();
    // Closes the device output and the recording and writes the recording (file output on).
    void closeListenersAndSaveFile();

    // The output file name. The buffer is for the editor, which reads and writes it on its
    // own thread; other threads use copyOutputFileName and setOutputFileName.
    char* getOutputFileName() { return outputFileName; }
    // Sets the output file name; false (nothing changed) for null, empty or too long names.
    bool setOutputFileName(const char* name);
    // Copies the name into text (`size` bytes, always zero-terminated).
    void copyOutputFileName(char* text, std::size_t size);

    bool isFileOutEnabled() const { return fileOutEnabled.load() != 0; }
    bool areOutputsClosed() const { return outputsClosed.load() != 0; }
    bool isDeviceOutEnabled() const { return deviceOutEnabled.load() != 0; }

    // ---- level display (editor thread) ----------------------------------------------------
    void getIntenseToVector(std::vector<unsigned char>& levels);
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

    // IHostMidiSink: the host output's clock and its way out, through the format.
    std::int64_t getSamplesProcessed() const noexcept override
    {
        return samplesProcessed.load(std::memory_order_relaxed);
    }
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept override
    {
        host.sendMidiToHost(word, deltaFrames);
    }

private:
    bool applyBaseParameter(int index, float value);
    void closeListeners() noexcept;
    void closeListenersAndHandOver() noexcept;
    // Samples of the detector's partial frame that a detector reset is about to drop; keeps
    // them in the recording's timeline. Call just before suspending.
    void keepPartialFrame() noexcept;

    ITaviEffectHost& host;
    TRealTimeTS107 detector;
    // The detector's frame handler; owns its listeners, the host MIDI output first.
    TNoteRecorder recorder;
    TVSTMIDIOut* hostMidiOut = nullptr; // owned by the recorder
    std::atomic<std::int32_t> hostOutputEnabled { 1 };
    std::unique_ptr<std::int16_t[]> sampleBuffer; // 16-bit copies of a block for the detector
    std::atomic<int> sampleBufferCapacity { 0 };
    std::atomic<std::int64_t> samplesProcessed { 0 };
    std::atomic<std::uint32_t> silentSamples { 0 };
    std::atomic<float> paramValues[kBaseParamCount];
    float maxIntense = 0.0f;
    std::atomic<std::int32_t> suspended { 1 };

    TNoteOut* deviceOut = nullptr; // attached to the recorder while open; under its lock
    TRTRecording* recording = nullptr; // attached to the recorder, which owns it
    std::unique_ptr<TRecordingWriter> writer;
    std::atomic<std::int32_t> fileOutEnabled { 0 };
    std::atomic<float> equalizer[kEqualizerCount];
    std::atomic<float> deviceValue { 0.0f };
    std::atomic<std::int32_t> deviceOutEnabled { 0 };
    std::atomic<float> instrumentValue { 0.0f };
    std::atomic<float> channelValue { 0.0f };
    std::atomic<float> activePage { 0.0f };
    char outputFileName[kFileNameSize] = {};
    // Guards outputFileName between the threads that set or use it and the audio thread,
    // which only tries it when it hands a recording over and never waits for it.
    std::mutex fileNameMutex;
    std::atomic<std::int32_t> outputsClosed { 1 };
    std::atomic<unsigned long> knownRate { 0 }; // the host's rate, whole samples per second

    // Silence bookkeeping of the audio thread: the silent samples already added to the
    // recording's timeline, and the samples processed when the detector was last reset.
    std::uint32_t silenceSeen = 0;
    std::int64_t framesOrigin = 0;

    // Copies of the detector's last frame for the level display (editor thread).
    std::vector<float> levelIntensities;
    std::unique_ptr<bool[]> levelStates;
};
