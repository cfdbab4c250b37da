// The effect core's output switches (host MIDI, MIDI device, file) and the recording's
// writing. The file is never written on the audio thread: after silence the audio thread only
// hands the finished recording to the writer's worker thread (TRecordingWriter), without
// allocating or waiting. Host suspend, the file switch and destruction write on their own
// thread, after any write in progress. A write that fails keeps the recording for the next one
// and is told to the user with the system's reason, wherever it happened.
// Switches requested on what may be the audio thread are carried out by OutputSwitchWorker.

#include "core/TaviEffect.h"

#include "core/OutputSwitchWorker.h"
#include "platform/MemLog.h"
#include "platform/ShowMessage.h"
#include "routing/TNoteOut.h"
#include "routing/TRTRecording.h"
#include "routing/TRecordingWriter.h"
#include "routing/TVSTMIDIOut.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

bool isOn(float value)
{
    return value != 0.0f;
}

} // namespace

bool TaviEffect::mayBeAudioThread()
{
    return isInsideAudioEntry() || host.isRealtimeThread();
}

void TaviEffect::switchOutput(int index, float value)
{
    if (mayBeAudioThread()) {
        for (int slot = 0; slot < 3; ++slot)
            if (kSwitchParameters[slot] == index)
                switches->request(slot, value);
        return;
    }
    // Switches handed to the worker before this one come first.
    switches->waitIdle();
    applySwitch(index, value);
}

void TaviEffect::applySwitch(int index, float value)
{
    std::lock_guard hold(switchLock);
    switch (index) {
    case kParamDevice:
        setDevice(value);
        break;
    case kParamMidiOut:
        setMIDIOut(value);
        break;
    case kParamFileOut:
        setFileOut(value);
        break;
    default:
        break;
    }
}

void TaviEffect::setVstOut(float value)
{
    const bool on = isOn(value);
    hostOutputEnabled = on ? 1 : 0;
    if (on)
        hostMidiOut->Open();
    else
        hostMidiOut->Close();
}

void TaviEffect::setMIDIOut(float value)
{
    const bool on = isOn(value);
    if (on == (deviceOutEnabled.load() != 0))
        return;
    if (!on)
        closeDevice();
    else if (!tryOpenDevice(deviceValue))
        host.sendParameterToEditor(kParamMidiOut, 0.0f);
}

void TaviEffect::setDevice(float value)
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
        host.sendParameterToEditor(kParamDevice, previous);
    else
        host.sendParameterToEditor(kParamMidiOut, 0.0f);
}

bool TaviEffect::tryOpenDevice(float value)
{
    // Device numbers are whole numbers; a negative or unreadable value means the first device.
    const unsigned device = std::isfinite(value) && value > 0.0f && value < 4294967296.0f
        ? static_cast<unsigned>(value)
        : 0u;
    TNoteOut* output = nullptr;
    try {
        output = host.createDeviceOutput(device);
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
        // The audio thread reaches the device output under this lock too (internal_resume).
        TNoteRecorder::ActiveLock hold(&recorder);
        deviceOut = output;
    }
    deviceOutEnabled = 1;
    return true;
}

void TaviEffect::closeDevice()
{
    TNoteOut* output = nullptr;
    {
        TNoteRecorder::ActiveLock hold(&recorder);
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

void TaviEffect::setFileOut(float value)
{
    // The flag changes first: the audio thread then neither reopens a recording being
    // switched off nor misses one being switched on.
    const bool on = isOn(value);
    fileOutEnabled = on ? 1 : 0;
    if (on) {
        recording->Open();
    } else {
        recording->Close();
        saveFileOrReport();
    }
}

void TaviEffect::reportFailedWrite(
    const char* fileName, const std::string& error, const char* outcome)
{
    const std::string message
        = std::string("Error writing file \"") + fileName + "\". " + error + " " + outcome;
    MemLog::Get().line() << "recording not written: " << message;
    showMessage(message.c_str(), "Error");
}

void TaviEffect::saveFileOrReport(bool lastChance)
{
    if (saveFile())
        return;
    char name[kFileNameSize];
    copyOutputFileName(name, sizeof name);
    reportFailedWrite(name, writer->LastFailure(),
        lastChance ? "The recording is lost with the plug-in." : kRecordingKept);
}

bool TaviEffect::setOutputFileName(const char* name)
{
    if (!name || !*name || std::strlen(name) >= kFileNameSize)
        return false;
    std::lock_guard guard(fileNameMutex);
    std::snprintf(outputFileName, sizeof outputFileName, "%s", name);
    return true;
}

bool TaviEffect::trySetOutputFileName(const char* name) noexcept
{
    if (!name || !*name || std::strlen(name) >= kFileNameSize)
        return false;
    std::unique_lock guard(fileNameMutex, std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    std::memcpy(outputFileName, name, std::strlen(name) + 1);
    return true;
}

void TaviEffect::copyOutputFileName(char* text, std::size_t size)
{
    if (!text || size == 0)
        return;
    std::lock_guard guard(fileNameMutex);
    std::snprintf(text, size, "%s", outputFileName);
}

bool TaviEffect::tryCopyOutputFileName(char* text, std::size_t size) noexcept
{
    if (!text || size == 0)
        return false;
    std::unique_lock guard(fileNameMutex, std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    const std::size_t length = strnlen(outputFileName, sizeof outputFileName);
    const std::size_t copied = length < size ? length : size - 1;
    std::memcpy(text, outputFileName, copied);
    text[copied] = '\0';
    return true;
}

bool TaviEffect::saveFile()
{
    if (!writer)
        return true;
    const unsigned long rate = knownRate.load(std::memory_order_relaxed);
    std::lock_guard guard(fileNameMutex);
    return writer->WriteNow(outputFileName, rate);
}

void TaviEffect::closeListeners() noexcept
{
    outputsClosed = 1;
    {
        TNoteRecorder::ActiveLock hold(&recorder);
        if (deviceOut)
            deviceOut->Close();
    }
    if (fileOutEnabled.load())
        recording->Close();
}

void TaviEffect::closeListenersAndSaveFile()
{
    closeListeners();
    if (fileOutEnabled.load())
        saveFileOrReport();
}

void TaviEffect::closeListenersAndHandOver() noexcept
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
