#include "core/CTAVI_vst.h"

#include "core/HostCanDos.h"
#include "core/HostMidiEvents.h"
#include "core/LevelBytes.h"
#include "core/SampleConversion.h"
#include "platform/DebugOut.h"
#include "platform/MemLog.h"
#include "routing/TVSTMIDIOut.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

int CTAVI_vst::detectorRateFor(float hostRate)
{
    // Compared in floating point first: a huge or non-finite rate must never reach the
    // integer conversion.
    if (!(hostRate >= static_cast<float>(kMinDetectorRate)
            && hostRate <= static_cast<float>(kMaxDetectorRate)))
        return kFallbackRate;
    return static_cast<int>(hostRate);
}

CTAVI_vst::CTAVI_vst(audioMasterCallback callback, VstInt32 params)
    : AudioEffectX(callback, 1, params)
    // The base is complete here, so the host can be asked its rate (44100 when it gives none).
    , detector(detectorRateFor(updateSampleRate()), kA440Index, kNotesCount)
    , levelIntensities(static_cast<std::size_t>(kNotesCount), 0.0f)
    , levelStates(new bool[kNotesCount]())
{
    reserveSampleBuffer(blockSize);

    setNumInputs(1);
    setNumOutputs(1);
    setUniqueID(kUniqueID);
    canMono();
    canProcessReplacing();

    vstStringCopy(programName, "Default", sizeof(programName));
    for (auto& value : paramValues)
        value.store(0.0f, std::memory_order_relaxed);

    hostMidiOut = new TVSTMIDIOut(this);

    detector.SetOption_Monophonic(false);
    detector.SetOption_Equalizer(false);
    detector.SetOption_AutoTune(false);
    detector.SetSelectivity(0.02f);

    detector.FrameHandler = &recorder;
    recorder.Init(&detector);
    recorder.active = true;

    // The host's version is asked as hosts expect a plug-in to; the answer changes nothing.
    getMasterVersion();
    // The first listener; attaching sends the host the current program change.
    recorder.addListener(hostMidiOut);
    canHostDo("receiveVstMidiEvent");

    setParameter(kParamVelocity, kDefaultVelocity);
    setParameter(kParamSensitivity, kDefaultSensitivity);
    setParameter(kParamPolyphony, kDefaultPolyphony);
    DebugOut::Get() << "CTAVI_vst constructed\n";
}

CTAVI_vst::~CTAVI_vst()
{
    DebugOut::Get() << "CTAVI_vst destroyed\n";
}

bool CTAVI_vst::applyBaseParameter(VstInt32 index, float value)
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

void CTAVI_vst::setParameter(VstInt32 index, float value)
{
    if (!applyBaseParameter(index, value))
        return;
    DebugOut::Get() << "setParameter " << index << ' ' << value << '\n';
    updateDisplay();
}

float CTAVI_vst::getParameter(VstInt32 index)
{
    if (index < 0 || index >= kBaseParamCount)
        return 0.0f;
    return paramValues[index].load(std::memory_order_relaxed);
}

const float* CTAVI_vst::listen(float** inputs, VstInt32 sampleFrames) noexcept
{
    const float* in = inputs ? inputs[0] : nullptr;
    // Closed only while the detector is rebuilt for a new rate (a host that changes the rate
    // while it processes): the block then passes through unheard.
    if (!audioGate.tryEnter())
        return in;
    processingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    hostEvents.BeginBlock();
    recognize(in, sampleFrames);
    deliverHostEvents(sampleFrames);
    processingThread.store(std::thread::id(), std::memory_order_relaxed);
    audioGate.leave();
    return in;
}

void CTAVI_vst::deliverHostEvents(VstInt32 sampleFrames) noexcept
{
    if (hostEvents.Pending() == 0)
        return;
    const int taken = hostEvents.TakeBlock(sampleFrames, takenEvents, HostEventList::kCapacity);
    if (taken > 0)
        sendVstEventsToHost(hostEventList.fill(takenEvents, taken));
}

void CTAVI_vst::process(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept
{
    const float* in = listen(inputs, sampleFrames);
    if (!in || !outputs || !outputs[0])
        return;
    float* out = outputs[0];
    for (VstInt32 i = 0; i < sampleFrames; ++i)
        out[i] += in[i];
}

void CTAVI_vst::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept
{
    const float* in = listen(inputs, sampleFrames);
    if (!in || !outputs || !outputs[0] || sampleFrames <= 0)
        return;
    // Hosts may pass the same buffer for input and output.
    std::memmove(outputs[0], in, static_cast<std::size_t>(sampleFrames) * sizeof(float));
}

void CTAVI_vst::recognize(const float*, long) noexcept
{ }

void CTAVI_vst::reserveSampleBuffer(long n)
{
    long capacity = n < kMinSampleBuffer ? kMinSampleBuffer : n;
    if (capacity > kMaxSampleBuffer)
        capacity = kMaxSampleBuffer;
    if (capacity <= getSampleBufferCapacity())
        return;
    sampleBuffer.reset(new std::int16_t[static_cast<std::size_t>(capacity)]());
    sampleBufferCapacity.store(static_cast<int>(capacity), std::memory_order_relaxed);
}

void CTAVI_vst::setBlockSize(VstInt32 size)
{
    AudioEffectX::setBlockSize(size);
    // While the host processes, the audio thread may be using the buffer: keep it, and let
    // bigger blocks go to the detector in pieces.
    if (!isMainsOn())
        reserveSampleBuffer(size);
}

void CTAVI_vst::setBlockSizeAndSampleRate(VstInt32 size, float rate)
{
    AudioEffectX::setBlockSizeAndSampleRate(size, rate);
    if (!isMainsOn())
        reserveSampleBuffer(size);
    if (rate > 0.0f)
        givenRate.store(rate, std::memory_order_relaxed);
    if (!isMainsOn())
        adoptSampleRate();
}

void CTAVI_vst::deliverToDetector(std::int16_t* samples, long n) noexcept
{
    detector.OnDataReceived(samples, static_cast<unsigned long>(n) * 2u);
}

void CTAVI_vst::recognizeBlock(const float* samples, long n) noexcept
{
    if (!samples || n <= 0)
        return;
    const long capacity = getSampleBufferCapacity();
    std::int16_t* buffer = sampleBuffer.get();

    // The block is silent only when every one of its 16-bit samples is 0. A block longer
    // than the buffer is judged as a whole first, so the decision is the same whatever its
    // size.
    const bool sound = n <= capacity ? sampleconversion::convertBlock(samples, buffer, n)
                                     : sampleconversion::blockHasSound(samples, n);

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

    silentSamples.store(0, std::memory_order_relaxed);
    // Reopen the outputs before the detector runs, so that frames completed inside this block
    // reach open listeners.
    internal_resume();
    if (n <= capacity) {
        deliverToDetector(buffer, n);
    } else {
        for (long done = 0; done < n; done += capacity) {
            const long piece = n - done < capacity ? n - done : capacity;
            sampleconversion::convertBlock(samples + done, buffer, piece);
            deliverToDetector(buffer, piece);
        }
    }
    // Counted only now: while the detector runs, the count still marks the block's start,
    // which the host output dates its events from.
    samplesProcessed.fetch_add(n, std::memory_order_relaxed);
}

void CTAVI_vst::suspend()
{
    DebugOut::Get() << "suspend\n";
    enterSuspended();
}

void CTAVI_vst::suspendBySilence() noexcept
{
    enterSuspended();
}

void CTAVI_vst::enterSuspended() noexcept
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

void CTAVI_vst::sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept
{
    if (isInsideAudioEntry())
        hostEvents.Post(word, deltaFrames);
    else
        hostEvents.PostOutside(word);
}

void CTAVI_vst::internal_resume() noexcept
{
    if (!suspended.exchange(0, std::memory_order_relaxed))
        return;
    if (hostOutputEnabled.load(std::memory_order_relaxed))
        hostMidiOut->Open();
}

void CTAVI_vst::resume()
{
    DebugOut::Get() << "resume\n";
    // The effect never asks the host for MIDI input (audioMasterWantMidi): it reads none, and
    // hosts that answer the request by adding a MIDI input reconfigure the plug-in under it.
    adoptSampleRate();
}

void CTAVI_vst::setSampleRate(float rate)
{
    AudioEffectX::setSampleRate(rate);
    if (rate > 0.0f)
        givenRate.store(rate, std::memory_order_relaxed);
    // Hosts set the rate with processing off; one that sets it while processing runs gets it
    // at the next resume.
    if (!isMainsOn())
        adoptSampleRate();
}

void CTAVI_vst::adoptSampleRate()
{
    const float given = givenRate.load(std::memory_order_relaxed);
    const int rate = detectorRateFor(given > 0.0f ? given : updateSampleRate());
    if (rate == detector.SampleRate)
        return;
    // A host that resumes without suspending first: what a suspend does comes first.
    if (!isSuspended())
        suspend();
    {
        AudioGate::Closed closed(audioGate);
        detector.SetSampleRate(rate);
        recorder.Init(&detector);
        hostMidiOut->ResyncPosition();
    }
    sampleRateChanged(rate);
    DebugOut::Get() << "sample rate " << rate << '\n';
}

void CTAVI_vst::sampleRateChanged(int)
{ }

void CTAVI_vst::open()
{
    logHostInfo();
}

void CTAVI_vst::close()
{ }

void CTAVI_vst::setProgramName(char* name)
{
    if (!name)
        return;
    // Hosts give at most 24 characters; copy no more than that even if they give more.
    vstStringCopy(programName, name, kVstMaxProgNameLen + 1);
    DebugOut::Get() << "setProgramName\n";
}

void CTAVI_vst::getProgramName(char* name)
{
    vstStringCopy(name, programName, kVstMaxProgNameLen + 1);
}

void CTAVI_vst::getParameterLabel(VstInt32 index, char* label)
{
    if (!label)
        return;
    const bool inTable = index >= 0 && index < kBaseParamTableRows;
    vstStringCopy(label, inTable ? ParamDescr[index] : "", kVstParamTextCopyLen);
}

void CTAVI_vst::getParameterName(VstInt32 index, char* text)
{
    if (!text)
        return;
    const bool inTable = index >= 0 && index < kBaseParamTableRows;
    vstStringCopy(text, inTable ? ParamNames[index] : "", kVstParamTextCopyLen);
}

void CTAVI_vst::getParameterDisplay(VstInt32 index, char* text)
{
    if (!text || index < 0 || index >= kBaseParamCount)
        return;
    baseParameterDisplay(index, getParameter(index), text);
}

bool CTAVI_vst::setPolyphony(float polyphony)
{
    if (!(polyphony >= 0.0f && polyphony <= 1.0f))
        return false;
    setParameter(kParamPolyphony, 1.0f - polyphony);
    return true;
}

float CTAVI_vst::getPolyphony()
{
    return 1.0f - getParameter(kParamPolyphony);
}

bool CTAVI_vst::setSensitivity(float decibels)
{
    if (!(decibels >= -40.0f && decibels <= 0.0f))
        return false;
    setParameter(kParamSensitivity, decibels / -40.0f);
    return true;
}

float CTAVI_vst::getSensitivity()
{
    return getParameter(kParamSensitivity) * -40.0f;
}

bool CTAVI_vst::setVelocity(signed char velocity)
{
    if (velocity <= 0)
        return false;
    setParameter(kParamVelocity, hostValueOfMidiNumber(velocity));
    return true;
}

signed char CTAVI_vst::getVelocity()
{
    return velocityOf(getParameter(kParamVelocity));
}

bool CTAVI_vst::string2parameter(VstInt32 index, char* text)
{
    if (!text)
        return false;
    const TaviParameter* parameter = findParameter(index);
    if (!parameter)
        return false;
    std::istringstream stream { std::string(text) };
    switch (parameter->textEntry) {
    case ParamTextEntry::Polyphony: {
        float polyphony = 0.0f;
        if (!(stream >> polyphony))
            return false;
        return setPolyphony(polyphony);
    }
    case ParamTextEntry::Sensitivity: {
        float decibels = 0.0f;
        if (!(stream >> decibels))
            return false;
        return setSensitivity(decibels);
    }
    case ParamTextEntry::Velocity: {
        int velocity = 0;
        // A number outside the 8-bit range would wrap into an unrelated velocity.
        if (!(stream >> velocity) || velocity < -128 || velocity > 127)
            return false;
        return setVelocity(static_cast<signed char>(velocity));
    }
    case ParamTextEntry::None:
        break;
    }
    return false;
}

bool CTAVI_vst::getEffectName(char* name)
{
    vstStringCopy(name, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool CTAVI_vst::getVendorString(char* text)
{
    vstStringCopy(text, kVendorName, kVstMaxVendorStrLen);
    return true;
}

bool CTAVI_vst::getProductString(char* text)
{
    vstStringCopy(text, kEffectName, kVstMaxProductStrLen);
    return true;
}

VstInt32 CTAVI_vst::canDo(char* text)
{
    MemLog::Get().line() << "CTAVI_vst::canDo: " << (text ? text : "");
    if (text && std::strcmp(text, "sendVstMidiEvent") == 0) {
        hostAskedMidi.store(true, std::memory_order_relaxed);
        return 1;
    }
    // Some hosts (Qtractor, MuSE) pass a plug-in's MIDI output on only when the plug-in also
    // takes MIDI. The effect says it does and ignores what it gets (processEvents), so that its
    // notes reach those hosts' tracks.
    if (text && std::strcmp(text, "receiveVstMidiEvent") == 0)
        return 1;
    return -1;
}

void CTAVI_vst::logHostInfo()
{
    MemLog& log = MemLog::Get();
    log.write("\n");
    log.line() << "getMasterVersion: " << getMasterVersion();

    char vendor[256] = "[Unknown]";
    getHostVendorString(vendor);
    vendor[sizeof(vendor) - 1] = '\0';
    log.line() << "getHostVendorString: " << vendor;
    log.line() << "getHostVendorVersion: " << getHostVendorVersion();

    char product[256] = "[Unknown]";
    getHostProductString(product);
    product[sizeof(product) - 1] = '\0';
    log.line() << "getHostProductString: " << product;
    log.write("\n");

    for (const char* capability : hostCanDos)
        log.line() << std::left << std::setw(25) << capability << ": "
                   << (canHostDo(capability) ? 1 : 0);
    log.write("\n");
}

void CTAVI_vst::getIntenseToVector(std::vector<unsigned char>& levels)
{
    // The detector's own arrays belong to the audio thread; it publishes a copy of each
    // frame's levels for other threads.
    const int n = detector.NotesCount < kNotesCount ? detector.NotesCount : kNotesCount;
    detector.CopyLevels(levelIntensities.data(), levelStates.get(), n);
    maxIntense
        = computeLevelBytes(levelIntensities.data(), levelStates.get(), n, maxIntense, levels);
}
