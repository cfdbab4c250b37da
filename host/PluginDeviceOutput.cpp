#include "notes/BankNotes.h"
#include "host/PluginDeviceOutput.h"

#include "host/HostError.h"
#include "host/JackMessages.h"
#include "host/PluginHost.h"
#include "routing/MIDIUtil.h"
#include "routing/NMidiOut.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>
#include <vector>

unsigned PluginDeviceOutput::resolve(const std::string& device)
{
    keepJackMessagesQuiet();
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
        throw HostError("no MIDI device '" + device
            + "': there are none (is a JACK server running? see tavi devices)");
    throw HostError("no MIDI device '" + device + "' (tavi devices lists them)");
}

PluginDeviceOutput::PluginDeviceOutput(PluginHost& host, const std::string& device)
    : host_(host)
    , number_(resolve(device))
    , name_(NMidiOut::DeviceToName(number_))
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

namespace {

// The plug-in decides every 10 ms; each decision changes at most every key once, and a key
// that ends and starts again in one decision sends two messages.
constexpr long kMessagesPerDecision = 2 * kBankNotes;
constexpr int kDecisionsPerSecond = 100;
// A queue that has not shrunk for this long is not drained any more.
constexpr auto kStallTimeout = std::chrono::seconds(1);
constexpr auto kPollStep = std::chrono::milliseconds(1);

// Ask the plug-in: messages waiting for its device and how many can wait. False when the
// plug-in does not say.
bool queueState(PluginHost& host, long& waiting, long& capacity)
{
    VstIntPtr answer[2] = { 0, 0 };
    if (host.dispatch(effVendorSpecific, PluginDeviceOutput::kMidiQueueOpcodeIndex, 0, answer) != 1)
        return false;
    waiting = static_cast<long>(answer[0]);
    capacity = static_cast<long>(answer[1]);
    return true;
}

} // namespace

void PluginDeviceOutput::waitForRoom(int blockFrames, int sampleRate)
{
    long waiting = 0;
    long capacity = 0;
    if (!queueState(host_, waiting, capacity))
        return;
    const long perDecision = std::max(1, sampleRate / kDecisionsPerSecond);
    // The decisions one block can hold, plus one on each side of its edges.
    const long decisions = (blockFrames + perDecision - 1) / perDecision + 1;
    const long room = std::min(capacity, decisions * kMessagesPerDecision);
    waitUntilAtMost(capacity - room);
}

void PluginDeviceOutput::waitUntilSent()
{
    waitUntilAtMost(0);
    // When the server goes away the plug-in's queue is dropped, not drained: nothing above
    // waits, and only the device's absence tells.
    if (!warned_) {
        const std::vector<std::string> names = MIDIUtil::getDeviceNames();
        if (std::find(names.begin(), names.end(), name_) == names.end()) {
            std::fprintf(stderr,
                "tavi: MIDI device %s went away while playing (did the JACK server stop?); "
                "some notes were not played\n",
                name_.c_str());
            warned_ = true;
        }
    }
}

bool PluginDeviceOutput::waitUntilAtMost(long target)
{
    long waiting = 0;
    long capacity = 0;
    if (!queueState(host_, waiting, capacity))
        return true;
    long fewest = waiting;
    auto lastProgress = std::chrono::steady_clock::now();
    while (waiting > target) {
        if (std::chrono::steady_clock::now() - lastProgress > kStallTimeout) {
            if (!warned_)
                std::fprintf(stderr,
                    "tavi: MIDI device %s stopped taking notes; some were not played\n",
                    name_.c_str());
            warned_ = true;
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
        if (!queueState(host_, waiting, capacity))
            return true;
        if (waiting < fewest) {
            fewest = waiting;
            lastProgress = std::chrono::steady_clock::now();
        }
    }
    return true;
}

RealTimePacer::RealTimePacer(int sampleRate)
    : start_(std::chrono::steady_clock::now())
    , sampleRate_(sampleRate > 0 ? sampleRate : 1)
{ }

void RealTimePacer::wait(std::int64_t samplesStreamed) const
{
    const auto played = std::chrono::duration<double>(
        static_cast<double>(samplesStreamed) / static_cast<double>(sampleRate_));
    std::this_thread::sleep_until(
        start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(played));
}
