#include "core/CTAVI_vst.h"

#include "core/DecimalText.h"
#include "core/HostCanDos.h"
#include "core/HostMidiEvents.h"
#include "platform/DebugOut.h"
#include "platform/MemLog.h"

#include "TaviVersion.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <optional>
#include <string>

CTAVI_vst::CTAVI_vst(audioMasterCallback callback, VstInt32 params)
    : AudioEffectX(callback, 1, params)
    // Built for 44100 Hz: the host gives its rate before it switches processing on
    // (effSetSampleRate), or is asked for it then.
    , effect(*this, blockSize)
{
    // Nothing here calls the host: a host may answer any callback by calling back into the
    // record it is passed (Qtractor's scanner answers audioMasterGetSampleRate with
    // effSetSampleRate), and the effect is not built yet. What the host has to say comes
    // with its calls once it holds the record.
    setNumInputs(1);
    setNumOutputs(1);
    setUniqueID(kUniqueID);
    setVersion(kTaviVstEffectVersion);
    canMono();
    canProcessReplacing();

    vstStringCopy(programName, "Default", sizeof(programName));

    effect.setStartValue(kParamVelocity, kDefaultVelocity);
    effect.setStartValue(kParamSensitivity, kDefaultSensitivity);
    effect.setStartValue(kParamPolyphony, kDefaultPolyphony);
    // The latency the start values ask for; the host reads it once the record is handed over.
    setInitialDelay(latency());
    DebugOut::Get() << "CTAVI_vst constructed\n";
}

CTAVI_vst::~CTAVI_vst()
{
    DebugOut::Get() << "CTAVI_vst destroyed\n";
}

void CTAVI_vst::setParameter(VstInt32 index, float value)
{
    if (index < 0 || index >= kBaseParamCount || std::isnan(value))
        return;
    // Refreshes the host's display, unless this may be the host's audio thread.
    effect.inner_chgParameter(index, value);
    DebugOut::Get() << "setParameter " << index << ' ' << value << '\n';
}

float CTAVI_vst::getParameter(VstInt32 index)
{
    if (index < 0 || index >= kBaseParamCount)
        return 0.0f;
    return effect.getParameter(index);
}

namespace {

// The block as it came in, for a block the effect could not take.
void copyThrough(const float* in, float* out, VstInt32 n, bool adding) noexcept
{
    if (adding) {
        for (VstInt32 i = 0; i < n; ++i)
            out[i] += in[i];
    } else {
        // Hosts may pass the same buffer for input and output.
        std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(float));
    }
}

} // namespace

void CTAVI_vst::processBlock(
    float** inputs, float** outputs, VstInt32 sampleFrames, bool adding) noexcept
{
    const float* in = inputs ? inputs[0] : nullptr;
    float* out = outputs ? outputs[0] : nullptr;
    const bool passes = in && out && sampleFrames > 0;
    followLatency();
    if (!effect.beginBlock()) {
        if (passes)
            copyThrough(in, out, sampleFrames, adding);
        return;
    }
    recognize(in, sampleFrames);
    deliverHostEvents(sampleFrames);
    // After recognition: the output may be the input's own buffer.
    if (passes)
        effect.passThrough(in, out, sampleFrames, adding);
    effect.endBlock();
}

void CTAVI_vst::deliverHostEvents(VstInt32 sampleFrames) noexcept
{
    const int taken = effect.takeHostEvents(sampleFrames, takenEvents, HostEventList::kCapacity);
    if (taken > 0)
        sendVstEventsToHost(hostEventList.fill(takenEvents, taken));
}

void CTAVI_vst::process(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept
{
    processBlock(inputs, outputs, sampleFrames, true);
}

void CTAVI_vst::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept
{
    processBlock(inputs, outputs, sampleFrames, false);
}

VstInt32 CTAVI_vst::latency() const noexcept
{
    return effect.getLatencySamples();
}

void CTAVI_vst::followLatency() noexcept
{
    const VstInt32 latency = this->latency();
    if (setInitialDelay(latency) != latency)
        latencyUnreported.store(true, std::memory_order_relaxed);
}

void CTAVI_vst::reportLatency()
{
    followLatency();
    if (!latencyUnreported.load(std::memory_order_relaxed) || isInsideAudioEntry()
        || isRealtimeThread())
        return;
    if (latencyUnreported.exchange(false, std::memory_order_relaxed))
        ioChanged();
}

VstIntPtr CTAVI_vst::dispatcher(
    VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    const VstIntPtr answer = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    if (opcode == effEditIdle)
        reportLatency();
    return answer;
}

void CTAVI_vst::recognize(const float*, long) noexcept
{ }

void CTAVI_vst::internal_resume() noexcept
{
    effect.internal_resume();
}

void CTAVI_vst::suspendBySilence() noexcept
{
    effect.suspendBySilence();
}

void CTAVI_vst::setBlockSize(VstInt32 size)
{
    AudioEffectX::setBlockSize(size);
    // While the host processes, the audio thread may be using the buffer: keep it, and let
    // bigger blocks go to the detector in pieces.
    if (!isMainsOn())
        effect.reserveSampleBuffer(size);
}

void CTAVI_vst::setBlockSizeAndSampleRate(VstInt32 size, float rate)
{
    AudioEffectX::setBlockSizeAndSampleRate(size, rate);
    effect.setGivenSampleRate(rate);
    if (!isMainsOn()) {
        effect.reserveSampleBuffer(size);
        effect.adoptSampleRate();
    }
    reportLatency();
}

void CTAVI_vst::deliverToDetector(std::int16_t* samples, long n) noexcept
{
    effect.deliverToDetector(samples, n);
}

void CTAVI_vst::handToDetector(TaviEffect&, std::int16_t* samples, long n) noexcept
{
    deliverToDetector(samples, n);
}

bool CTAVI_vst::isRealtimeThread()
{
    // Hosts that set parameters on their audio thread between blocks say so when asked.
    const VstIntPtr level = callHost(audioMasterGetCurrentProcessLevel);
    return level == kVstProcessLevelRealtime || level == kVstProcessLevelPrefetch;
}

void CTAVI_vst::suspend()
{
    DebugOut::Get() << "suspend\n";
    effect.suspend();
    reportLatency();
}

void CTAVI_vst::resume()
{
    DebugOut::Get() << "resume\n";
    // The effect never asks the host for MIDI input (audioMasterWantMidi): it reads none, and
    // hosts that answer the request by adding a MIDI input reconfigure the plug-in under it.
    effect.adoptSampleRate();
    // A new rate changes the frame length, and with it the latency in samples.
    reportLatency();
}

void CTAVI_vst::setSampleRate(float rate)
{
    // No rate, or not a number: the rate in force stays.
    if (!(rate > 0.0f))
        return;
    AudioEffectX::setSampleRate(rate);
    effect.setGivenSampleRate(rate);
    // Hosts set the rate with processing off; one that sets it while processing runs gets it
    // at the next resume.
    if (!isMainsOn())
        effect.adoptSampleRate();
    reportLatency();
}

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
    if (!parameter || parameter->textEntry == ParamTextEntry::None)
        return false;
    // The whole text must be one finite number within the range a user sees (the table's).
    const std::optional<double> number = readDecimal(text,
        parameter->kind == ParamKind::Integer, parameter->minimum, parameter->maximum);
    if (!number)
        return false;
    switch (parameter->textEntry) {
    case ParamTextEntry::Polyphony:
        return setPolyphony(static_cast<float>(*number));
    case ParamTextEntry::Sensitivity:
        return setSensitivity(static_cast<float>(*number));
    case ParamTextEntry::Velocity:
        return setVelocity(static_cast<signed char>(*number));
    case ParamTextEntry::LookAhead:
        setParameter(index, fromUserValue(*parameter, static_cast<float>(*number)));
        return true;
    case ParamTextEntry::None:
        break;
    }
    return false;
}

VstInt32 CTAVI_vst::getVendorVersion()
{
    return kTaviVstVendorVersion;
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
