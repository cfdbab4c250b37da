// The effect core: construction and wiring, parameters, the recognition hook, suspend, the
// silence rule and resume, and the level bytes. The outputs' switches and the recording's
// writing are in TaviEffectOutputs.cpp.

#include "core/TaviEffect.h"

#include "core/BaseParameters.h"
#include "core/LevelBytes.h"
#include "core/LevelTapOut.h"
#include "core/OutputSwitchWorker.h"
#include "core/SampleConversion.h"
#include "engine/DetectorClock.h"
#include "platform/DebugOut.h"
#include "platform/Folders.h"
#include "routing/TRTMidiOut.h"
#include "routing/TRTRecording.h"
#include "routing/TRecordingWriter.h"
#include "routing/TVSTMIDIOut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The largest latency, in samples, for frames of `frameLength` samples.
int maxLatencyFor(int frameLength)
{
    return static_cast<int>(std::lround(kMaxLookAheadMs / kFrameMs)) * frameLength;
}

// The whole part of a value as an int; NaN counts as 0 and values beyond the range stop at its
// ends (a plain conversion of those would be undefined).
int wholePart(float value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

} // namespace

// The parameters behind the switch worker's slots.
const int TaviEffect::kSwitchParameters[3] = { kParamDevice, kParamMidiOut, kParamFileOut };

TNoteOut* ITaviEffectHost::createDeviceOutput(unsigned device)
{
    return new TRTMidiOut(device); // throws the device layer's text when it cannot open
}

void ITaviEffectHost::handToDetector(TaviEffect& effect, std::int16_t* samples, long n) noexcept
{
    effect.deliverToDetector(samples, n);
}

int TaviEffect::detectorRateFor(float hostRate)
{
    // Compared in floating point first: a huge or non-finite rate must never reach the
    // integer conversion.
    if (!(hostRate >= static_cast<float>(kMinDetectorRate)
            && hostRate <= static_cast<float>(kMaxDetectorRate)))
        return kFallbackRate;
    return static_cast<int>(hostRate);
}

TaviEffect::TaviEffect(ITaviEffectHost& effectHost, long blockSize)
    : host(effectHost)
    , detector(detectorRateFor(effectHost.startSampleRate()), kA440Index, kNotesCount)
    , levelIntensities(static_cast<std::size_t>(kNotesCount), 0.0f)
    , levelStates(new bool[kNotesCount]())
{
    reserveSampleBuffer(blockSize);
    passDelay.prepare(maxLatencyFor(detector.FrameLength));
    inputLevel.prepare(detector.SampleRate);
    for (auto& value : paramValues)
        value.store(0.0f, std::memory_order_relaxed);
    for (std::atomic<float>& value : equalizer)
        value.store(1.0f, std::memory_order_relaxed);

    hostMidiOut = new TVSTMIDIOut(this);

    detector.SetOption_Monophonic(false);
    detector.SetOption_Equalizer(false);
    detector.SetOption_AutoTune(false);
    detector.SetSelectivity(0.02f);

    stage.bind(detector, recorder);
    recorder.active = true;
    // The first listener; attaching sends the host the current program change.
    recorder.addListener(hostMidiOut);
    recorder.addListener(new TSentNotesOut(sentNotes));
}

void TaviEffect::addOutputs(const char* defaultFileName)
{
    if (recording)
        return;
    // The equalizer values reach the detector only when they change; at 1.0 it passes all.
    detector.SetOption_Equalizer(true);
    const std::string name = getUserDocFolder() + defaultFileName;
    std::snprintf(outputFileName, sizeof outputFileName, "%s", name.c_str());
    knownRate.store(static_cast<unsigned long>(detector.SampleRate), std::memory_order_relaxed);
    recording = new TRTRecording; // closed until the file output is switched on
    recorder.addListener(recording);
    writer = std::make_unique<TRecordingWriter>(
        *recording, [](const char* fileName, const std::string& error) {
            reportFailedWrite(fileName, error, kRecordingKept);
        });
    // The clean-up serves the outputs: it starts with them, as the table says.
    cleanupValue.store(ParamTable[kParamCleanup].defaultValue, std::memory_order_relaxed);
    lookAheadValue.store(ParamTable[kParamLookAhead].defaultValue, std::memory_order_relaxed);
    requestCleanup();
    stage.applyRequest();
    switches = std::make_unique<OutputSwitchWorker>(
        [this](int slot, float value) { applySwitch(kSwitchParameters[slot], value); });
}

TaviEffect::~TaviEffect()
{
    if (writer) {
        // The notes of the batch still open belong to the recording too: close it so that they
        // are flushed (cut at the current position), then write what was not written yet.
        // Switches still requested are carried out first.
        switches.reset();
        writer->Wait();
        if (fileOutEnabled.load())
            recording->Close();
        saveFileOrReport(true);
        writer->Shutdown();
    }
    // The recorder destroys the recording, the host output and any device output with itself.
}

// ---- parameters -------------------------------------------------------------------------

bool TaviEffect::applyBaseParameter(int index, float value)
{
    if (index < 0 || index >= kBaseParamCount)
        return false;
    // A host that sends a value outside 0..1 (or not a number) must not push the gates or
    // the velocity beyond their range.
    if (std::isnan(value))
        return false;
    value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    paramValues[index].store(value, std::memory_order_relaxed);
    switch (index) {
    case kParamPolyphony:
        detector.SetRelativeGate(1.0f - value);
        break;
    case kParamSensitivity:
        detector.SetAbsoluteGate(value * -40.0f);
        break;
    case kParamVelocity:
        recorder.SetMidiVolume(velocityOf(value));
        break;
    default:
        break;
    }
    return true;
}

void TaviEffect::inner_chgParameter(int index, float value)
{
    if (index >= 0 && index < kBaseParamCount) {
        // Hosts that automate from their audio thread know the value already; asking them to
        // refresh their display from there would have them do user-interface work on it.
        if (applyBaseParameter(index, value) && !mayBeAudioThread())
            host.baseParameterChanged();
        return;
    }
    if (!hasOutputs())
        return;
    if (index >= kParamEqualizerFirst && index < kParamEqualizerFirst + kEqualizerCount) {
        equalizer[index - kParamEqualizerFirst] = value;
        detector.SetEqualizerKoeficient(index - kParamEqualizerFirst, value);
        return;
    }
    switch (index) {
    case kParamInstrument:
        instrumentValue = value;
        recorder.SetMidiInstrument(wholePart(value * 127));
        break;
    case kParamDevice:
    case kParamMidiOut:
    case kParamFileOut:
        switchOutput(index, value);
        break;
    case kParamChannel:
        channelValue = value;
        recorder.SetMidiChannel(wholePart(value));
        break;
    case kParamHostOut:
        setVstOut(value);
        break;
    case kParamActivePage:
        activePage = value;
        break;
    case kParamCleanup:
        if (!std::isnan(value))
            cleanupValue = value != 0.0f ? 1.0f : 0.0f;
        requestCleanup();
        break;
    case kParamLookAhead:
        if (!std::isnan(value))
            lookAheadValue = std::clamp(value, 0.0f, 1.0f);
        requestCleanup();
        break;
    default: // 93 (a file name was chosen) and unknown indices change nothing
        break;
    }
}

float TaviEffect::getParameter(int index) const
{
    if (index >= 0 && index < kBaseParamCount)
        return paramValues[index].load(std::memory_order_relaxed);
    if (index >= kParamEqualizerFirst && index < kParamEqualizerFirst + kEqualizerCount)
        return equalizer[index - kParamEqualizerFirst];
    switch (index) {
    case kParamInstrument:
        return instrumentValue;
    case kParamDevice:
        return deviceValue;
    case kParamMidiOut:
        return deviceOutEnabled.load() ? 1.0f : 0.0f;
    case kParamChannel:
        return channelValue;
    case kParamHostOut:
        return hostOutputEnabled.load() ? 1.0f : 0.0f;
    case kParamActivePage:
        return activePage;
    case kParamFileOut:
        return fileOutEnabled.load() ? 1.0f : 0.0f;
    case kParamCleanup:
        return cleanupValue;
    case kParamLookAhead:
        return lookAheadValue;
    default:
        return 0.0f;
    }
}

void TaviEffect::setUserValue(int index, float userValue)
{
    if (const TaviParameter* p = findParameter(index))
        inner_chgParameter(index, fromUserValue(*p, userValue));
}

float TaviEffect::getUserValue(int index) const
{
    const TaviParameter* p = findParameter(index);
    return p ? toUserValue(*p, getParameter(index)) : 0.0f;
}

// ---- the audio block and the recognition hook ---------------------------------------------

bool TaviEffect::beginBlock() noexcept
{
    // Closed only while the detector is rebuilt for a new rate (a host that changes the rate
    // while it processes): the block then passes through unheard.
    if (!audioGate.tryEnter())
        return false;
    processingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    hostEvents.BeginBlock();
    return true;
}

void TaviEffect::requestCleanup() noexcept
{
    stage.request(isCleanupOn(), getLookAheadFrames());
}

void TaviEffect::setCleanupRules(const CleanupSettings& rules) noexcept
{
    stage.setRules(rules);
    stage.applyRequest();
}

void TaviEffect::passThrough(const float* in, float* out, long n, bool adding) noexcept
{
    passDelay.setDelay(stage.appliedLatency());
    passDelay.process(in, out, n, adding);
}

int TaviEffect::takeHostEvents(std::int32_t n, THostEventQueue::Event* out, int room) noexcept
{
    if (hostEvents.Pending() == 0)
        return 0;
    return hostEvents.TakeBlock(n, out, room);
}

void TaviEffect::endBlock() noexcept
{
    processingThread.store(std::thread::id(), std::memory_order_relaxed);
    audioGate.leave();
}

void TaviEffect::sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept
{
    if (isInsideAudioEntry())
        hostEvents.Post(word, deltaFrames);
    else
        hostEvents.PostOutside(word);
}

void TaviEffect::reserveSampleBuffer(long n)
{
    long capacity = n < kMinSampleBuffer ? kMinSampleBuffer : n;
    if (capacity > kMaxSampleBuffer)
        capacity = kMaxSampleBuffer;
    if (capacity <= getSampleBufferCapacity())
        return;
    sampleBuffer.reset(new std::int16_t[static_cast<std::size_t>(capacity)]());
    sampleBufferCapacity.store(static_cast<int>(capacity), std::memory_order_relaxed);
}

void TaviEffect::deliverToDetector(std::int16_t* samples, long n) noexcept
{
    detector.OnDataReceived(samples, static_cast<unsigned long>(n) * 2u);
}

void TaviEffect::recognize(const float* samples, long n) noexcept
{
    // A new clean-up setting takes effect here, between frames.
    stage.applyRequest();
    if (!samples || n <= 0)
        return;
    const long capacity = getSampleBufferCapacity();
    std::int16_t* buffer = sampleBuffer.get();

    // The block is silent only when every one of its 16-bit samples is 0. A block longer
    // than the buffer is judged as a whole first, so the decision is the same whatever its
    // size. The clean-up hears the music at a steady level (the detector's own notes stay as
    // they were); which blocks are silence is still decided on the samples as they came.
    const bool steady = stage.wantsSteadyLevel();
    const float gain = steady ? inputLevel.gainFor(samples, n) : 1.0f;
    bool sound = false;
    if (n > capacity)
        sound = sampleconversion::blockHasSound(samples, n);
    else if (steady)
        sound = sampleconversion::convertScaled(samples, buffer, n, gain);
    else
        sound = sampleconversion::convertBlock(samples, buffer, n);

    if (!sound) {
        // Saturates instead of wrapping after a day of silence, so silence never looks short.
        const std::uint32_t silent = silentSamples.load(std::memory_order_relaxed);
        const std::uint64_t grown
            = static_cast<std::uint64_t>(silent) + static_cast<std::uint64_t>(n);
        silentSamples.store(grown > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(grown),
            std::memory_order_relaxed);
        suspendBySilence();
        return;
    }
    if (steady)
        inputLevel.commit();

    silentSamples.store(0, std::memory_order_relaxed);
    // Reopen the outputs before the detector runs, so that frames completed inside this block
    // reach open listeners.
    internal_resume();
    if (n <= capacity) {
        host.handToDetector(*this, buffer, n);
    } else {
        for (long done = 0; done < n; done += capacity) {
            const long piece = n - done < capacity ? n - done : capacity;
            sampleconversion::convertScaled(samples + done, buffer, piece, gain);
            host.handToDetector(*this, buffer, piece);
        }
    }
    // Counted only now: while the detector runs, the count still marks the block's start,
    // which the host output dates its events from.
    samplesProcessed.fetch_add(n, std::memory_order_relaxed);
}

// ---- stop and resume --------------------------------------------------------------------

void TaviEffect::suspendBase() noexcept
{
    if (suspended.exchange(1, std::memory_order_relaxed))
        return;
    detector.Reset();
    hostMidiOut->Close();
    // The reset dropped the detector's partial frame, whose samples are already counted as
    // processed: the host output's clock restarts from the processed count, so that the
    // next frame (ending one frame length later) is dated where the detector decides it.
    hostMidiOut->ResyncPosition();
    recorder.OnWaveStopped();
}

void TaviEffect::internalResumeBase() noexcept
{
    if (!suspended.exchange(0, std::memory_order_relaxed))
        return;
    if (hostOutputEnabled.load(std::memory_order_relaxed))
        hostMidiOut->Open();
}

void TaviEffect::keepPartialFrame() noexcept
{
    // The reset that suspending causes drops the detector's partial frame; those samples were
    // heard, so the recording's clock keeps them.
    if (isSuspended() || !recording)
        return;
    const std::int64_t processed = getSamplesProcessed();
    const int frameLength = detector.FrameLength;
    if (frameLength > 0)
        recording->SkipSamples((processed - framesOrigin) % frameLength);
    framesOrigin = processed;
}

void TaviEffect::suspend()
{
    // The clean-up's pending frames go out before the outputs stop.
    if (!isSuspended())
        stage.flush();
    keepPartialFrame();
    suspendBase();
    if (recording)
        closeListenersAndSaveFile();
}

int TaviEffect::getLookAheadFrames() const noexcept
{
    const float ms = lookAheadValue.load(std::memory_order_relaxed) * kMaxLookAheadMs;
    return static_cast<int>(std::lround(ms / kFrameMs));
}

int TaviEffect::getLatencySamples() const noexcept
{
    return isCleanupOn() ? getLookAheadFrames() * detector.FrameLength : 0;
}

void TaviEffect::setGivenSampleRate(float rate)
{
    // No rate, or not a number: the rate in force stays.
    if (rate > 0.0f)
        givenRate.store(rate, std::memory_order_relaxed);
}

void TaviEffect::adoptSampleRate()
{
    // Never inside a block (a host calling back into the effect from there): the rebuild waits
    // for the audio thread to leave it. The next resume adopts the rate then.
    if (isInsideAudioEntry())
        return;
    float given = givenRate.load(std::memory_order_relaxed);
    if (!(given > 0.0f)) {
        // A host may answer the question by giving the rate (Qtractor's scanner calls
        // effSetSampleRate from inside it): a rate given meanwhile wins over the answer.
        const float answer = host.askSampleRate();
        given = givenRate.load(std::memory_order_relaxed);
        if (!(given > 0.0f))
            given = answer;
    }
    const int rate = detectorRateFor(given);
    if (rate == detector.SampleRate)
        return;
    // A host that resumes without suspending first: what a suspend does comes first.
    if (!isSuspended())
        suspend();
    {
        AudioGate::Closed closed(audioGate);
        detector.SetSampleRate(rate);
        passDelay.prepare(maxLatencyFor(detector.FrameLength));
        inputLevel.prepare(detector.SampleRate);
        stage.bind(detector, recorder);
        hostMidiOut->ResyncPosition();
    }
    // The silence rule and the recording's clock follow the detector's rate.
    knownRate.store(static_cast<unsigned long>(rate), std::memory_order_relaxed);
    DebugOut::Get() << "sample rate " << rate << '\n';
}

void TaviEffect::suspendBySilence() noexcept
{
    if (!isSuspended())
        stage.flush();
    keepPartialFrame();
    suspendBase();
    if (!recording)
        return;
    // Silence never reaches the detector: it keeps its length in the recording here (which
    // counts it only while it is open).
    const std::uint32_t silent = getSilentSamples();
    if (silent > silenceSeen)
        recording->SkipSamples(silent - silenceSeen);
    silenceSeen = silent;
    if (outputsClosed.load())
        return;
    // The rate the detector runs at, set on the host's thread while processing was off: the
    // audio thread never calls the host for it.
    const unsigned long rate = knownRate.load(std::memory_order_relaxed);
    if (rate > 0 && silent / rate >= SILENS_TO_SUSPEND)
        closeListenersAndHandOver();
}

void TaviEffect::internal_resume() noexcept
{
    if (recording) {
        silenceSeen = 0;
        if (outputsClosed.load()) {
            outputsClosed = 0;
            {
                TNoteRecorder::ActiveLock hold(&recorder);
                if (deviceOut)
                    deviceOut->Open();
            }
            if (fileOutEnabled.load())
                recording->Open();
        }
    }
    internalResumeBase();
    if (recording && recording->NeedsRoom())
        writer->RequestRoom();
}

// ---- level display ----------------------------------------------------------------------

void TaviEffect::getIntenseToVector(std::vector<unsigned char>& levels)
{
    // The detector's own arrays belong to the audio thread; it publishes a copy of each
    // frame's levels for other threads.
    const int n = detector.NotesCount < kNotesCount ? detector.NotesCount : kNotesCount;
    detector.CopyLevels(levelIntensities.data(), levelStates.get(), n);
    maxIntense
        = computeLevelBytes(levelIntensities.data(), levelStates.get(), n, maxIntense, levels);
}

void TaviEffect::setLevelTap(const TaviLevelTap* tap)
{
    // Removing takes the recorder's lock: no frame uses the old tap once it returns.
    if (levelTap) {
        recorder.removeListener(levelTap);
        levelTap->Destroy();
        levelTap = nullptr;
    }
    if (tap && tap->frame) {
        levelTap = new TLevelTapOut(*tap, &detector, stage.energies(), hostMidiOut);
        recorder.addListener(levelTap);
    }
}
