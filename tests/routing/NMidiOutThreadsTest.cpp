// The device-handle table against a real JACK server and receiving client.

#include "routing/NMidiOut.h"

#include "tests/routing/JackFixture.h"

#include <gtest/gtest.h>

using tavi::test::sharedJackServer;
using tavi::test::TMidiReceiver;
using Event = TMidiReceiver::Event;

namespace {

class NMidiOutThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sharedJackServer();
        ASSERT_EQ(NMidiOut::SlotCount(), 0u) << "an earlier test left handles open";
    }
};

TEST_F(NMidiOutThreadsTest, HandlesShareADeviceReuseFreeSlotsAndShrinkFromTheEnd)
{
    TMidiReceiver receiver("table", { "in" });
    const unsigned device = NMidiOut::NameToDevice(receiver.portName(0).c_str());
    ASSERT_EQ(NMidiOut::DeviceToName(device), receiver.portName(0));

    unsigned first = 99;
    unsigned second = 99;
    ASSERT_EQ(NMidiOut::Open(first, device), 0);
    ASSERT_EQ(NMidiOut::Open(second, device), 0);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(NMidiOut::DeviceRefCount(device), 2);
    // One endpoint for both: one connection, and both handles reach it.
    EXPECT_EQ(receiver.connectionCount(0), 1);
    EXPECT_EQ(NMidiOut::ShortMsg(first, 0x643C90), 0);
    EXPECT_EQ(NMidiOut::ShortMsg(second, 0x643E90), 0);
    EXPECT_EQ(receiver.waitForEvents(2),
        (std::vector<Event> { { 0, { 0x90, 0x3C, 0x64 } }, { 0, { 0x90, 0x3E, 0x64 } } }));

    // Closing the first handle frees its slot but keeps the table's length and the device.
    NMidiOut::Close(first);
    EXPECT_EQ(NMidiOut::SlotCount(), 2u);
    EXPECT_EQ(NMidiOut::DeviceRefCount(device), 1);
    EXPECT_EQ(receiver.connectionCount(0), 1);
    EXPECT_EQ(NMidiOut::ShortMsg(first, 0x3C80), -10834);
    EXPECT_EQ(NMidiOut::ShortMsg(2, 0x3C80), -10830);

    unsigned third = 99;
    ASSERT_EQ(NMidiOut::Open(third, device), 0);
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(NMidiOut::DeviceRefCount(device), 2);

    // Closing the last slot shrinks the table; the last handle of a device closes it.
    NMidiOut::Close(second);
    EXPECT_EQ(NMidiOut::SlotCount(), 1u);
    EXPECT_EQ(NMidiOut::ShortMsg(second, 0x3C80), -10830);
    NMidiOut::Close(third);
    EXPECT_EQ(NMidiOut::SlotCount(), 0u);
    EXPECT_EQ(NMidiOut::DeviceRefCount(device), 0);
    EXPECT_EQ(receiver.connectionCount(0), 0);

    // Stale handles are ignored.
    NMidiOut::Close(third);
    NMidiOut::Close(1000);
    NMidiOut::Reset(third);
    EXPECT_EQ(NMidiOut::ShortMsg(third, 0x3C80), -10830);
    EXPECT_EQ(receiver.events().size(), 2u);
}

TEST_F(NMidiOutThreadsTest, ResetSendsResetAllControllersThenAllNotesOffOnEveryChannel)
{
    TMidiReceiver receiver("reset", { "in" });
    unsigned handle = 0;
    ASSERT_EQ(NMidiOut::Open(handle, NMidiOut::NameToDevice(receiver.portName(0).c_str())), 0);
    NMidiOut::Reset(handle);
    std::vector<Event> expected;
    for (unsigned char controller : { 0x79, 0x7B })
        for (unsigned char channel = 0; channel < 16; ++channel)
            expected.push_back({ 0, { static_cast<unsigned char>(0xB0 | channel), controller, 0 } });
    EXPECT_EQ(receiver.waitForEvents(expected.size()), expected);
    NMidiOut::Close(handle);
}

TEST_F(NMidiOutThreadsTest, NamesAndNumbersOfDevices)
{
    TMidiReceiver synth("synth", { "midi_in" });
    TMidiReceiver drums("drums", { "notes", "clock" });
    ASSERT_EQ(NMidiOut::GetDeviceCount(), 3u);
    for (unsigned device = 0; device < 3; ++device)
        EXPECT_EQ(NMidiOut::NameToDevice(NMidiOut::DeviceToName(device).c_str()), device);
    EXPECT_EQ(NMidiOut::DeviceToName(NMidiOut::NameToDevice("drums:clock")), "drums:clock");
    // Names match exactly, and a name nobody has gives the first device.
    EXPECT_EQ(NMidiOut::NameToDevice("drums:cloc"), 0u);
    EXPECT_EQ(NMidiOut::NameToDevice("nobody:in"), 0u);
    EXPECT_EQ(NMidiOut::DeviceToName(3), "");
}

} // namespace
