// The JACK device layer against a real JACK server and a real receiving client.

#include "routing/MIDIUtil.h"

#include "tests/routing/JackFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>

using tavi::test::sharedJackServer;
using tavi::test::TMidiReceiver;
using tavi::test::waitUntil;
using Event = TMidiReceiver::Event;

namespace {

class MIDIUtilThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { sharedJackServer(); }

    // The device number of a receiver's port (asserting that it is listed).
    static unsigned deviceOf(const std::string& portName)
    {
        const std::vector<std::string> names = MIDIUtil::getDeviceNames();
        const auto found = std::find(names.begin(), names.end(), portName);
        EXPECT_NE(found, names.end()) << portName << " is not listed";
        return static_cast<unsigned>(found - names.begin());
    }
};

TEST_F(MIDIUtilThreadsTest, ListsTheMidiInputsOfOtherClientsInJackOrder)
{
    TMidiReceiver receiver("listing", { "first", "second" });
    const std::vector<std::string> names = MIDIUtil::getDeviceNames();
    // The dummy driver has audio ports only, so the receiver's inputs are all there is.
    EXPECT_EQ(names, (std::vector<std::string> { "listing:first", "listing:second" }));
    EXPECT_EQ(MIDIUtil::getDeviceCount(), 2u);
    EXPECT_EQ(MIDIUtil::DeviceToName(1), "listing:second");
    EXPECT_EQ(MIDIUtil::DeviceToName(2), "");

    // Our own client and its output ports never show up as devices.
    ASSERT_EQ(MIDIUtil::initClientAndPort(), 0);
    EXPECT_EQ(MIDIUtil::getDeviceNames(), names);
}

TEST_F(MIDIUtilThreadsTest, SendsProgramChangesAsTwoBytesAndOtherMessagesAsThree)
{
    TMidiReceiver receiver("bytes", { "in" });
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    ASSERT_EQ(MIDIUtil::Open(endpoint, deviceOf(receiver.portName(0))), 0);
    ASSERT_NE(endpoint, nullptr);

    EXPECT_EQ(MIDIUtil::ShortMsg(endpoint, 0x05C1), 0); // program 5, channel 2
    EXPECT_EQ(MIDIUtil::ShortMsg(endpoint, 0x643C90), 0); // note-on key 60 velocity 100
    EXPECT_EQ(MIDIUtil::ShortMsg(endpoint, 0x7BB3), 0); // all notes off, channel 4
    EXPECT_EQ(MIDIUtil::ShortMsg(endpoint, 0x3C80), 0); // note-off key 60
    const unsigned char sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    EXPECT_EQ(MIDIUtil::LongMsg(endpoint, sysex, sizeof sysex), 0);

    const std::vector<Event> expected = {
        { 0, { 0xC1, 0x05 } },
        { 0, { 0x90, 0x3C, 0x64 } },
        { 0, { 0xB3, 0x7B, 0x00 } },
        { 0, { 0x80, 0x3C, 0x00 } },
        { 0, { sysex, sysex + sizeof sysex } },
    };
    EXPECT_EQ(receiver.waitForEvents(expected.size()), expected);
    MIDIUtil::Close(endpoint);
}

TEST_F(MIDIUtilThreadsTest, MessagesForOneDestinationNeverReachAnother)
{
    TMidiReceiver receiver("apart", { "a", "b", "c" });
    MIDIUtil::MIDIEndpointRef a = nullptr;
    MIDIUtil::MIDIEndpointRef b = nullptr;
    ASSERT_EQ(MIDIUtil::Open(a, deviceOf(receiver.portName(0))), 0);
    ASSERT_EQ(MIDIUtil::Open(b, deviceOf(receiver.portName(1))), 0);
    ASSERT_NE(a, b);
    // Each destination hangs on a port of its own.
    EXPECT_EQ(receiver.connectionCount(0), 1);
    EXPECT_EQ(receiver.connectionCount(1), 1);
    EXPECT_EQ(receiver.connectionCount(2), 0);

    for (unsigned long key = 40; key < 50; ++key) {
        MIDIUtil::ShortMsg(a, 0x400090 | key << 8);
        MIDIUtil::ShortMsg(b, 0x400091 | key << 8);
    }
    const std::vector<Event> events = receiver.waitForEvents(20);
    ASSERT_EQ(events.size(), 20u);
    for (const Event& event : events)
        EXPECT_EQ(event.bytes[0], event.port == 0 ? 0x90 : 0x91) << "port " << event.port;

    // Closing a lets its port be taken over for c: the messages for c arrive at c only.
    MIDIUtil::Close(a);
    EXPECT_EQ(receiver.connectionCount(0), 0);
    MIDIUtil::MIDIEndpointRef c = nullptr;
    ASSERT_EQ(MIDIUtil::Open(c, deviceOf(receiver.portName(2))), 0);
    EXPECT_EQ(c, a);
    MIDIUtil::ShortMsg(c, 0x7F3092);
    MIDIUtil::ShortMsg(b, 0x7F3093);
    const std::vector<Event> later = receiver.waitForEvents(22);
    ASSERT_EQ(later.size(), 22u);
    EXPECT_TRUE(std::count(later.begin(), later.end(), Event { 2, { 0x92, 0x30, 0x7F } }) == 1);
    EXPECT_TRUE(std::count(later.begin(), later.end(), Event { 1, { 0x93, 0x30, 0x7F } }) == 1);
    EXPECT_EQ(receiver.connectionCount(0), 0);
    MIDIUtil::Close(b);
    MIDIUtil::Close(c);
}

TEST_F(MIDIUtilThreadsTest, PortsKeepTheClientAndPortNames)
{
    TMidiReceiver receiver("names", { "x", "y" });
    MIDIUtil::MIDIEndpointRef x = nullptr;
    MIDIUtil::MIDIEndpointRef y = nullptr;
    ASSERT_EQ(MIDIUtil::Open(x, deviceOf(receiver.portName(0))), 0);
    ASSERT_EQ(MIDIUtil::Open(y, deviceOf(receiver.portName(1))), 0);

    jack_status_t status {};
    jack_client_t* observer = jack_client_open("observer", JackNoStartServer, &status);
    ASSERT_NE(observer, nullptr);
    EXPECT_NE(jack_port_by_name(observer, "TAVI:TAVI Output port"), nullptr);
    EXPECT_NE(jack_port_by_name(observer, "TAVI:TAVI Output port 2"), nullptr);
    jack_client_close(observer);
    MIDIUtil::Close(x);
    MIDIUtil::Close(y);
}

TEST_F(MIDIUtilThreadsTest, ClosingLetsTheQueuedMessagesLeaveFirst)
{
    TMidiReceiver receiver("closing", { "in" });
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    ASSERT_EQ(MIDIUtil::Open(endpoint, deviceOf(receiver.portName(0))), 0);
    for (unsigned long key = 24; key < 108; ++key)
        MIDIUtil::ShortMsg(endpoint, 0x80 | key << 8);
    MIDIUtil::Close(endpoint); // at once: the note-offs must still arrive
    EXPECT_EQ(receiver.connectionCount(0), 0);
    EXPECT_EQ(receiver.waitForEvents(84).size(), 84u);
}

TEST_F(MIDIUtilThreadsTest, ADeviceBeyondTheDestinationsOpensToNowhere)
{
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    EXPECT_EQ(MIDIUtil::Open(endpoint, 1000), 0);
    EXPECT_EQ(endpoint, nullptr);
    EXPECT_EQ(MIDIUtil::ShortMsg(endpoint, 0x643C90), MIDIUtil::kInvalidEndpoint);
    MIDIUtil::Close(endpoint);
}

TEST_F(MIDIUtilThreadsTest, SendingNeverAllocates)
{
    TMidiReceiver receiver("counting", { "in" });
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    ASSERT_EQ(MIDIUtil::Open(endpoint, deviceOf(receiver.portName(0))), 0);
    std::size_t allocations = 0;
    {
        tavi::test::AllocationCounter counter;
        for (unsigned long i = 0; i < 500; ++i)
            MIDIUtil::ShortMsg(endpoint, 0x400090 | (i % 128) << 8);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(receiver.waitForEvents(500).size(), 500u);
    MIDIUtil::Close(endpoint);
}

TEST_F(MIDIUtilThreadsTest, AServerThatGoesAwayFailsSendingAndOpeningUntilOneIsBack)
{
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    {
        TMidiReceiver receiver("leaving", { "in" });
        ASSERT_EQ(MIDIUtil::Open(endpoint, deviceOf(receiver.portName(0))), 0);
        ASSERT_NE(endpoint, nullptr);
        tavi::test::stopSharedJackServer();
        EXPECT_TRUE(waitUntil(
            [&] { return MIDIUtil::ShortMsg(endpoint, 0x3C80) == MIDIUtil::kServerFailed; }));
        // Closed before any client opens again: libjack frees the clients of a dead server
        // then, and closing the receiver afterwards would touch freed memory.
    }
    // No server under this name any more: opening fails at once, starting none.
    MIDIUtil::MIDIEndpointRef again = nullptr;
    EXPECT_EQ(MIDIUtil::Open(again, 0), MIDIUtil::kServerFailed);
    EXPECT_EQ(MIDIUtil::getDeviceCount(), 0u);
    EXPECT_EQ(MIDIUtil::ShortMsg(endpoint, 0x3C80), MIDIUtil::kServerFailed);
    MIDIUtil::Close(endpoint);

    // A server is back (a new one): the layer makes a new client there.
    sharedJackServer();
    TMidiReceiver receiver("back", { "in" });
    ASSERT_EQ(MIDIUtil::Open(endpoint, deviceOf(receiver.portName(0))), 0);
    MIDIUtil::ShortMsg(endpoint, 0x05C0);
    EXPECT_EQ(receiver.waitForEvents(1), (std::vector<Event> { { 0, { 0xC0, 0x05 } } }));
    MIDIUtil::Close(endpoint);
}

} // namespace
