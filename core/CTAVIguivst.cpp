#include "core/CTAVIguivst.h"

#include "core/AEffEditor.h"

#include "platform/Folders.h"
#include "platform/ShowMessage.h"
#include "routing/MIDIUtil.h"
#include "routing/TNoteRecorder.h"
#include "routing/TRTMidiOut.h"
#include "routing/TRTRecording.h"
#include "routing/TRecordingWriter.h"
#include "routing/TVSTMIDIOut.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Names (also the labels) of parameters 87 to 92.
const char* const OutputParamNames[] = {
    "MIDI Instrument",
    "MIDI Out Device",
    "MIDI Out Enabled",
    "MIDI Channel",
    "Output to Host Enabled",
    "Active Page",
};

// Holds the recorder's lock, which also guards the effect's device output pointer between
// the audio thread and the threads that switch the device.
class TRecorderLock {
public:
    explicit TRecorderLock(TNoteRecorder& recorder)
        : recorder(recorder)
    {
        recorder.EnterCS();
    }
    ~TRecorderLock() { recorder.LeaveCS(); }
    TRecorderLock(const TRecorderLock&) = delete;
    TRecorderLock& operator=(const TRecorderLock&) = delete;

private:
    TNoteRecorder& recorder;
};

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

bool isOn(float value)
{
    return value != 0.0f;
}

} // namespace

CTAVIguivst::CTAVIguivst(audioMasterCallback audioMaster)
    : CTAVI_vst(audioMaster, kNumParams)
{
    createTAVIGUIEditor(this);
    // The equalizer values reach the detector only when they change; at 1.0 it passes all.
    for (std::atomic<float>& value : equalizer)
        value.store(1.0f);
    detector.SetOption_Equalizer(true);

    std::string name = getUserDocFolder() + kDefaultFileName;
    std::snprintf(outputFileName, sizeof outputFileName, "%s", name.c_str());

    hostSampleRate();
    recording = new TRTRecording; // closed until the file output is switched on
    recorder.addListener(recording);
    writer = std::make_unique<TRecordingWriter>(*recording);
}

CTAVIguivst::~CTAVIguivst()
{
    // The notes of the batch still open belong to the recording too: close it so that they
    // are flushed (cut at the current position), then write what was not written yet.
    writer->Wait();
    if (fileOutEnabled.load())
        recording->Close();
    saveFile();
    writer->Shutdown();
    // The recorder (in the base) destroys the recording and any device output with itself.
}

// ---- parameters -------------------------------------------------------------------------

void CTAVIguivst::inner_chgParameter(VstInt32 index, float value)
{
    if (index >= 0 && index < kBaseParamCount) {
        CTAVI_vst::setParameter(index, value);
    } else if (index >= kParamEqualizerFirst && index < kParamEqualizerFirst + kEqualizerCount) {
        equalizer[index - kParamEqualizerFirst] = value;
        detector.SetEqualizerKoeficient(index - kParamEqualizerFirst, value);
    } else {
        switch (index) {
        case kParamInstrument:
            instrumentValue = value;
            recorder.SetMidiInstrument(wholePart(value * 127));
            break;
        case kParamDevice:
            setDevice(value);
            break;
        case kParamMidiOut:
            setMIDIOut(value);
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
        case kParamFileOut:
            setFileOut(value);
            break;
        default: // 93 (a file name was chosen) and unknown indices change nothing
            break;
        }
    }
}

void CTAVIguivst::setParameter(VstInt32 index, float value)
{
    // While the editor's own change is being reported, the host's echo of it is ignored.
    if (echoGuard.load())
        return;
    inner_chgParameter(index, value);
    sendParameterToEditor(index, value);
}

void CTAVIguivst::chgParameter(VstInt32 index, float value)
{
    inner_chgParameter(index, value);
    echoGuard = 1;
    setParameterAutomated(index, value);
    echoGuard = 0;
}

void CTAVIguivst::sendParameterToEditor(VstInt32 index, float value)
{
    if (AEffEditor* editor = getEditor())
        editor->setParameter(index, value);
}

float CTAVIguivst::getParameter(VstInt32 index)
{
    if (index >= 0 && index < kBaseParamCount)
        return CTAVI_vst::getParameter(index);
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
    default:
        return 0.0f;
    }
}

void CTAVIguivst::getParameterName(VstInt32 index, char* text)
{
    if (!text)
        return;
    if (index < kParamEqualizerFirst) {
        CTAVI_vst::getParameterName(index, text);
    } else if (index < kParamEqualizerFirst + kEqualizerCount) {
        char name[kVstParamTextCopyLen];
        std::snprintf(name, sizeof name, "Equalizer channel %d", int(index - 2));
        vstStringCopy(text, name, kVstParamTextCopyLen);
    } else if (index <= kParamActivePage) {
        vstStringCopy(text, OutputParamNames[index - kParamInstrument], kVstParamTextCopyLen);
    }
    // Indices from 93 on have no name: the text is left as it is.
}

void CTAVIguivst::getParameterLabel(VstInt32 index, char* label)
{
    if (!label)
        return;
    if (index < kParamEqualizerFirst)
        CTAVI_vst::getParameterLabel(index, label);
    else
        getParameterName(index, label);
}

void CTAVIguivst::getParameterDisplay(VstInt32 index, char* text)
{
    if (!text)
        return;
    if (index < kParamEqualizerFirst)
        CTAVI_vst::getParameterDisplay(index, text);
    else if (index <= kParamFileOut)
        float2string(getParameter(index), text, kVstParamTextCopyLen);
}

void CTAVIguivst::float2string(float value, char* text, std::size_t size)
{
    if (!text || size == 0)
        return;
    double v = value;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    if (!std::isfinite(v) || (negative && v > 9999999.0) || (!negative && v > 99999999.0)) {
        std::snprintf(text, size, "Huge!");
        return;
    }
    // The whole part, then as many decimals as fill eight characters with the sign and the
    // point. Decimals are cut, not rounded, as the interface's format does.
    const double whole = std::floor(v);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%s%.0f", negative ? "-" : "", whole);
    const int used = int(std::strlen(digits)) + 1;
    const int decimals = used < 8 ? 8 - used : 0;
    char fraction[16] = "";
    if (decimals > 0) {
        const double scaled = std::floor((v - whole) * std::pow(10.0, decimals));
        std::snprintf(fraction, sizeof fraction, "%0*.0f", decimals, scaled);
    }
    std::snprintf(text, size, "%s.%s", digits, fraction);
}

// ---- outputs ------------------------------------------------------------------------------

void CTAVIguivst::setVstOut(float value)
{
    const bool on = isOn(value);
    hostOutputEnabled = on ? 1 : 0;
    if (on)
        hostMidiOut->Open();
    else
        hostMidiOut->Close();
}

void CTAVIguivst::setMIDIOut(float value)
{
    const bool on = isOn(value);
    if (on == (deviceOutEnabled.load() != 0))
        return;
    if (!on)
        closeDevice();
    else if (!tryOpenDevice(deviceValue))
        sendParameterToEditor(kParamMidiOut, 0.0f);
}

void CTAVIguivst::setDevice(float value)
{
    if (!deviceOutEnabled.load()) {
        deviceValue = value;
        return;
    }
    const float previous = deviceValue;
    closeDevice();
    if (tryOpenDevice(value))
        return;
    if (tryOpenDevice(previous))
        sendParameterToEditor(kParamDevice, previous);
    else
        sendParameterToEditor(kParamMidiOut, 0.0f);
}

bool CTAVIguivst::tryOpenDevice(float value)
{
    // Device numbers are whole numbers; a negative or unreadable value means the first device.
    const unsigned device = std::isfinite(value) && value > 0.0f && value < 4294967296.0f
        ? static_cast<unsigned>(value)
        : 0u;
    TNoteOut* output = nullptr;
    try {
        output = createDeviceOutput(device);
    } catch (const std::exception& error) {
        showMessage(error.what(), kDeviceErrorTitle);
        return false;
    }
    if (!output) {
        showMessage(kNoDeviceLayerText, kDeviceErrorTitle);
        return false;
    }
    closeDevice();
    deviceValue = value;
    recorder.addListener(output);
    output->Open();
    {
        // The audio thread reaches the device output under this lock too (see openOutputs).
        TRecorderLock hold(recorder);
        deviceOut = output;
    }
    deviceOutEnabled = 1;
    return true;
}

void CTAVIguivst::closeDevice()
{
    TNoteOut* output = nullptr;
    {
        TRecorderLock hold(recorder);
        output = deviceOut;
        deviceOut = nullptr;
    }
    if (output) {
        output->Close();
        // Once removed, no frame touches the listener any more: it can go.
        recorder.removeListener(output);
        output->Destroy();
    }
    deviceOutEnabled = 0;
}

TNoteOut* CTAVIguivst::createDeviceOutput(unsigned device)
{
    return new TRTMidiOut(device); // throws the device layer's text when it cannot open
}

void CTAVIguivst::setFileOut(float value)
{
    // The flag changes first: the audio thread then neither reopens a recording being
    // switched off nor misses one being switched on.
    const bool on = isOn(value);
    fileOutEnabled = on ? 1 : 0;
    if (on) {
        recording->Open();
    } else {
        recording->Close();
        if (!saveFile()) {
            std::string message;
            {
                std::lock_guard guard(fileNameMutex);
                message = std::string("Error writing file \"") + outputFileName + "\".";
            }
            showMessage(message.c_str(), "Error");
        }
    }
}

std::string CTAVIguivst::copyOutputFileName()
{
    std::lock_guard guard(fileNameMutex);
    return outputFileName;
}

bool CTAVIguivst::setOutputFileName(const char* name)
{
    if (!name || !*name || std::strlen(name) >= kFileNameSize)
        return false;
    std::lock_guard guard(fileNameMutex);
    std::snprintf(outputFileName, sizeof outputFileName, "%s", name);
    return true;
}

unsigned long CTAVIguivst::hostSampleRate()
{
    const float rate = updateSampleRate();
    const unsigned long whole
        = rate >= 1.0f && rate < 4294967296.0f ? static_cast<unsigned long>(rate) : 0ul;
    knownRate.store(whole, std::memory_order_relaxed);
    return whole;
}

bool CTAVIguivst::saveFile()
{
    const unsigned long rate = hostSampleRate();
    std::lock_guard guard(fileNameMutex);
    return writer->WriteNow(outputFileName, rate);
}

void CTAVIguivst::closeListeners() noexcept
{
    outputsClosed = 1;
    {
        TRecorderLock hold(recorder);
        if (deviceOut)
            deviceOut->Close();
    }
    if (fileOutEnabled.load())
        recording->Close();
}

void CTAVIguivst::closeListenersAndSaveFile()
{
    closeListeners();
    if (fileOutEnabled.load())
        saveFile(); // a failure keeps the recording for the next write; nobody is told
}

void CTAVIguivst::closeListenersAndHandOver() noexcept
{
    closeListeners();
    // Refused while a write is still running: the recording then stays for the next write.
    if (!fileOutEnabled.load())
        return;
    // A name being changed at this very moment: the recording stays for the next write.
    std::unique_lock name(fileNameMutex, std::try_to_lock);
    if (name.owns_lock())
        writer->HandOver(outputFileName, knownRate.load(std::memory_order_relaxed));
}

// ---- stop and resume ----------------------------------------------------------------------

void CTAVIguivst::keepPartialFrame() noexcept
{
    // The reset that suspending causes drops the detector's partial frame; those samples were
    // heard, so the recording's clock keeps them.
    if (isSuspended())
        return;
    const std::int64_t processed = getSamplesProcessed();
    const int frameLength = detector.FrameLength;
    if (frameLength > 0)
        recording->SkipSamples((processed - framesOrigin) % frameLength);
    framesOrigin = processed;
}

void CTAVIguivst::resume()
{
    hostSampleRate(); // the host may have changed its rate while processing was off
    CTAVI_vst::resume();
}

void CTAVIguivst::suspend()
{
    keepPartialFrame();
    CTAVI_vst::suspend();
    closeListenersAndSaveFile();
}

void CTAVIguivst::suspendBySilence() noexcept
{
    keepPartialFrame();
    CTAVI_vst::suspendBySilence();
    // Silence never reaches the detector: it keeps its length in the recording here (which
    // counts it only while it is open).
    const std::uint32_t silent = getSilentSamples();
    if (silent > silenceSeen)
        recording->SkipSamples(silent - silenceSeen);
    silenceSeen = silent;
    if (outputsClosed.load())
        return;
    // The rate learnt from the host on its own thread (at construction, resume and suspend):
    // the audio thread neither calls the host for it nor races the thread that does.
    const unsigned long rate = knownRate.load(std::memory_order_relaxed);
    if (rate > 0 && silent / rate >= SILENS_TO_SUSPEND)
        closeListenersAndHandOver();
}

void CTAVIguivst::internal_resume() noexcept
{
    silenceSeen = 0;
    if (outputsClosed.load()) {
        outputsClosed = 0;
        {
            TRecorderLock hold(recorder);
            if (deviceOut)
                deviceOut->Open();
        }
        if (fileOutEnabled.load())
            recording->Open();
    }
    CTAVI_vst::internal_resume();
    if (recording->NeedsRoom())
        writer->RequestRoom();
}

VstIntPtr CTAVIguivst::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index == kVendorSetOutputFile)
        return setOutputFileName(static_cast<const char*>(ptr)) ? 1 : 0;
    if (index == kVendorMidiQueue && ptr) {
        auto* answer = static_cast<VstIntPtr*>(ptr);
        answer[0] = static_cast<VstIntPtr>(MIDIUtil::queuedMessages());
        answer[1] = static_cast<VstIntPtr>(MIDIUtil::kQueueCapacity);
        return 1;
    }
    return CTAVI_vst::vendorSpecific(index, value, ptr, opt);
}
