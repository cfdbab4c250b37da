// The finished effect playing live on a JACK MIDI destination: a melody streamed through the
// plug-in with parameter 89 on reaches a real receiving client.

#include "core/CTAVIguivst.h"
#include "core/CTAVIguivstEx.h"
#include "platform/ShowMessage.h"
#include "routing/NMidiOut.h"
#include "tests/support/Tone.h"
#include "tests/routing/JackFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

using tavi::test::sharedJackServer;
using tavi::test::TMidiReceiver;
using Event = TMidiReceiver::Event;

namespace {

constexpr int kRate = 44100;

// Answers the version and the sample rate and only counts the MIDI events it is sent: safe
// from any thread, allocates nothing.
std::atomic<int> hostEvents { 0 };
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterProcessEvents)
        ++hostEvents;
    if (opcode == audioMasterVersion)
        return 2400;
    return opcode == audioMasterGetSampleRate ? kRate : 0;
}

// Sine tones of MIDI keys, half amplitude, in one buffer.
std::vector<float> melody(const std::vector<int>& keys, double seconds)
{
    return tavi::test::keyTones(keys, seconds, kRate);
}

class DeviceOutput : public ::testing::Test {
protected:
    DeviceOutput()
    {
        sharedJackServer();
        previousHandler = setMessageHandler(
            [this](const std::string& message, const std::string& title) {
                messages.emplace_back(title, message);
            });
        receiver = std::make_unique<TMidiReceiver>("synth", std::vector<std::string> { "in" });
        device = NMidiOut::NameToDevice(receiver->portName(0).c_str());
        record = (new CTAVIguivstEx(quietHost))->getAeffect();
        // The detector's notes as they come, short ones too: the device output is under test.
        record->setParameter(record, kParamCleanup, 0.0f);
        record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
        record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~DeviceOutput() override
    {
        record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
        setMessageHandler(previousHandler);
    }

    void setParameter(VstInt32 index, float value) { record->setParameter(record, index, value); }
    float getParameter(VstInt32 index) { return record->getParameter(record, index); }

    // Streams in host blocks of 512; allocates nothing itself.
    void stream(const std::vector<float>& audio)
    {
        for (std::size_t at = 0; at < audio.size(); at += 512) {
            const int n = int(std::min<std::size_t>(512, audio.size() - at));
            float* in[1] = { const_cast<float*>(audio.data() + at) };
            float* outs[2] = { out.data(), out.data() };
            record->processReplacing(record, in, outs, n);
        }
    }

    MessageHandler previousHandler;
    std::vector<std::pair<std::string, std::string>> messages;
    std::unique_ptr<TMidiReceiver> receiver;
    unsigned device = 0;
    AEffect* record = nullptr;
    std::vector<float> out = std::vector<float>(512);
};

// Note-on keys in order, checking that every event is on `channel` and every note ends.
std::vector<int> playedKeys(const std::vector<Event>& events, int channel)
{
    std::vector<int> keys;
    std::set<int> sounding;
    for (const Event& event : events) {
        EXPECT_EQ(event.bytes[0] & 0x0F, channel);
        const int kind = event.bytes[0] & 0xF0;
        if (kind == 0x90) {
            EXPECT_TRUE(sounding.insert(event.bytes[1]).second);
            keys.push_back(event.bytes[1]);
        } else if (kind == 0x80) {
            EXPECT_EQ(sounding.erase(event.bytes[1]), 1u);
        }
    }
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes left sounding";
    return keys;
}

TEST_F(DeviceOutput, AMelodyPlaysOnTheChosenDeviceAndChannel)
{
    setParameter(CTAVIguivst::kParamChannel, 3.0f);    // MIDI channel 4
    setParameter(CTAVIguivst::kParamInstrument, 0.5f); // program 63
    setParameter(CTAVIguivst::kParamDevice, float(device));
    setParameter(CTAVIguivst::kParamMidiOut, 1.0f);
    ASSERT_TRUE(messages.empty()) << messages[0].second;
    EXPECT_EQ(getParameter(CTAVIguivst::kParamMidiOut), 1.0f);
    EXPECT_EQ(receiver->connectionCount(0), 1);

    const std::vector<float> audio = melody({ 69, 72, 76 }, 0.5);
    std::size_t allocations = 0;
    {
        tavi::test::AllocationCounter counter;
        stream(audio);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(hostEvents.load(), 0) << "the host heard no note either";
    // The device takes the notes on JACK's own thread: on a busy machine they arrive later
    // than the streaming ends. The program change, three note-ons and two note-offs first.
    receiver->waitForEvents(6, std::chrono::seconds(60));
    setParameter(CTAVIguivst::kParamMidiOut, 0.0f); // ends the last note
    EXPECT_EQ(getParameter(CTAVIguivst::kParamMidiOut), 0.0f);
    EXPECT_EQ(receiver->connectionCount(0), 0);

    const std::vector<Event> events = receiver->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], (Event { 0, { 0xC3, 63 } })); // on attaching
    EXPECT_EQ(playedKeys(events, 3), (std::vector<int> { 69, 72, 76 }))
        << ::testing::PrintToString(events);
}

// Parameter 89 switched on and off again and again from the host's thread while the audio
// thread streams: the device output is opened, closed, detached and destroyed under the
// running audio, and no note is left hanging on the synthesizer.
TEST_F(DeviceOutput, SwitchingWhileAudioRunsLeavesNoNoteHanging)
{
    setParameter(CTAVIguivst::kParamDevice, float(device));
    const std::vector<float> audio = melody({ 60, 64, 67, 72 }, 0.05);
    std::atomic<bool> done { false };
    std::thread audioThread([&] {
        while (!done.load()) {
            stream(audio);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 10; ++i) {
        setParameter(CTAVIguivst::kParamMidiOut, 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        setParameter(CTAVIguivst::kParamMidiOut, 0.0f);
    }
    done = true;
    audioThread.join();
    EXPECT_TRUE(messages.empty());
    const std::vector<Event> events = receiver->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), Event { 0, { 0xC0, 0 } }), 10);
    EXPECT_FALSE(playedKeys(events, 0).empty());
}

} // namespace
