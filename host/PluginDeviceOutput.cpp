#include "host/PluginDeviceOutput.h"

#include "host/HostError.h"
#include "host/PluginHost.h"
#include "routing/MIDIUtil.h"
#include "routing/NMidiOut.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

unsigned PluginDeviceOutput::resolve(const std::string& device)
{
    const std::vector<std::string> names = MIDIUtil::getDeviceNames();
    const auto found = std::find(names.begin(), names.end(), device);
    if (found != names.end())
        return static_cast<unsigned>(found - names.begin());
    const bool isNumber = !device.empty() && device.size() < 10
        && std::all_of(device.begin(), device.end(),
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    if (isNumber && std::stoul(device) < names.size())
        return static_cast<unsigned>(std::stoul(device));
    if (names.empty())
        throw UsageError("no MIDI device '" + device
            + "': there are none (is a JACK server running? see tavi devices)");
    throw UsageError("no MIDI device '" + device + "' (tavi devices lists them)");
}

PluginDeviceOutput::PluginDeviceOutput(PluginHost& host, const std::string& device)
    : number_(resolve(device)), name_(NMidiOut::DeviceToName(number_))
{
    if (host.numParams() <= kMidiOutParameter)
        throw HostError(host.path() + ": the plug-in has no MIDI device output");
    AEffect* effect = host.effect();
    effect->setParameter(effect, kDeviceParameter, static_cast<float>(number_));
    effect->setParameter(effect, kMidiOutParameter, 1.0f);
    // The plug-in shows why it failed; its switch stays off then.
    if (host.parameterValue(kMidiOutParameter) == 0.0f)
        throw HostError(host.path() + ": the plug-in could not open MIDI device " + name_);
}

RealTimePacer::RealTimePacer(int sampleRate)
    : start_(std::chrono::steady_clock::now()), sampleRate_(sampleRate > 0 ? sampleRate : 1)
{
}

void RealTimePacer::wait(std::int64_t samplesStreamed) const
{
    const auto played = std::chrono::duration<double>(
        static_cast<double>(samplesStreamed) / static_cast<double>(sampleRate_));
    std::this_thread::sleep_until(
        start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(played));
}
