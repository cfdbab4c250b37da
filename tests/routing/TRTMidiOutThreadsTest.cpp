// The MIDI device output behind the note recorder, playing into a real JACK receiver.

#include "routing/TRTMidiOut.h"

#include "routing/NMidiOut.h"
#include "routing/TNoteRecorder.h"
#include "tests/routing/JackFixture.h"
#include "tests/routing/RoutingFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using tavi::test::sharedJackServer;
using tavi::test::TFakeDetector;
using tavi::test::TMidiReceiver;
using Event = TMidiReceiver::Event;

namespace {

class TRTMidiOutThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sharedJackServer();
        receiver = std::make_unique<TMidiReceiver>("synth", std::vector<std::string> { "in" });
        device = NMidiOut::NameToDevice(receiver->portName(0).c_str());
        ASSERT_EQ(NMidiOut::DeviceToName(device), receiver->portName(0));
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        recorder.active = true;
    }

    // The owner's way out: close (ending the notes), detach, destroy.
    void closeDevice(TRTMidiOut* out)
    {
        out->Close();
        recorder.removeListener(out);
        out->Destroy();
    }

    std::unique_ptr<TMidiReceiver> receiver;
    unsigned device = 0;
    TFakeDetector detector;
    TNoteRecorder recorder;
};

TEST_F(TRTMidiOutThreadsTest, PlaysTheRecordersNotesOnTheDeviceInOrder)
{
    recorder.SetMidiInstrument(5);
    auto* out = new TRTMidiOut(device);
    EXPECT_EQ(out->GetDevice(), device);
    recorder.addListener(out); // the program change leaves at once
    out->Open();

    detector.states[45] = true; // A4, key 69
    detector.Frame();
    detector.states[47] = true;
    detector.Frame();
    detector.states[45] = false;
    detector.Frame();
    // A channel change ends the notes on the old channel, sends the program change on the
    // new one, and the next frame starts the sounding notes again there.
    recorder.SetMidiChannel(2);
    detector.states[0] = true; // key 24
    detector.Frame();
    closeDevice(out);

    const std::vector<Event> expected = {
        { 0, { 0xC0, 0x05 } },
        { 0, { 0x90, 0x45, 0x64 } },
        { 0, { 0x90, 0x47, 0x64 } },
        { 0, { 0x80, 0x45, 0x00 } },
        { 0, { 0x80, 0x47, 0x00 } },
        { 0, { 0xC2, 0x05 } },
        { 0, { 0x92, 0x18, 0x64 } },
        { 0, { 0x92, 0x47, 0x64 } },
        { 0, { 0x82, 0x18, 0x00 } }, // Close ends the sounding notes in index order
        { 0, { 0x82, 0x47, 0x00 } },
    };
    EXPECT_EQ(receiver->waitForEvents(expected.size()), expected);
    EXPECT_EQ(NMidiOut::SlotCount(), 0u);
    EXPECT_EQ(receiver->connectionCount(0), 0);
}

TEST_F(TRTMidiOutThreadsTest, FramesSendWithoutAllocating)
{
    auto* out = new TRTMidiOut(device);
    recorder.addListener(out);
    out->Open();
    std::size_t allocations = 0;
    {
        tavi::test::AllocationCounter counter;
        for (int frame = 0; frame < 10; ++frame) {
            for (int note = 0; note < 84; ++note)
                detector.states[note] = (note + frame) % 2 == 0;
            detector.Frame();
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    // The program change, 42 note-ons in the first frame, then 84 changes in each other.
    EXPECT_EQ(receiver->waitForEvents(1 + 42 + 9 * 84).size(), 1u + 42 + 9 * 84);
    closeDevice(out);
}

// The audio thread runs frames while the owner's thread switches the device output on and
// off again and again, as parameter 89 does. Every note the receiver hears starts must end.
TEST_F(TRTMidiOutThreadsTest, SwitchingTheDeviceWhileAudioRunsLeavesNoNoteHanging)
{
    std::atomic<bool> done { false };
    std::thread audio([&] {
        for (long frame = 0; !done.load(); ++frame) {
            for (int note = 20; note < 60; note += 3)
                detector.states[note] = (frame / (note % 5 + 1)) % 2 == 0;
            detector.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    constexpr int kSwitches = 15;
    for (int i = 0; i < kSwitches; ++i) {
        auto* out = new TRTMidiOut(device);
        recorder.addListener(out);
        out->Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        closeDevice(out);
    }
    done = true;
    audio.join();

    // Closing waits until the last messages have reached JACK, so all have arrived.
    const std::vector<Event> events = receiver->events();
    std::set<int> sounding;
    int programChanges = 0;
    for (const Event& event : events) {
        const int key = event.bytes.size() > 1 ? event.bytes[1] : -1;
        if (event.bytes[0] == 0x90)
            EXPECT_TRUE(sounding.insert(key).second) << "key " << key << " started twice";
        else if (event.bytes[0] == 0x80)
            EXPECT_EQ(sounding.erase(key), 1u) << "key " << key << " ended without a start";
        else if (event.bytes[0] == 0xC0)
            ++programChanges;
    }
    EXPECT_TRUE(sounding.empty());
    EXPECT_EQ(programChanges, kSwitches);
    EXPECT_GT(events.size(), static_cast<std::size_t>(3 * kSwitches));
    EXPECT_EQ(NMidiOut::SlotCount(), 0u);
}

} // namespace
