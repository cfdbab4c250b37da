// The device-handle layer where no JACK server runs: everything fails at once with the texts
// the user sees, and nothing starts a server or hangs.

#include "routing/NMidiOut.h"

#include "tests/routing/JackFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

TEST(NMidiOutTest, ResultCodesReadAsTheirTexts)
{
    const struct {
        long code;
        const char* text;
    } cases[] = {
        { -10830, "An invalid MIDIClientRef was passed." },
        { -10831, "An invalid MIDIPortRef was passed." },
        { -10833, "Attempt to close a non-existant connection." },
        { -10834, "An invalid MIDIEndpointRef was passed." },
        { -10838, "Communication with MIDIServer failed." },
        { -10839, "Unable to start MIDIServer." },
        { -10842, "The requested object does not exist." },
        { -10843, "Attempt to set a non-unique kMIDIPropertyUniqueID on an object." },
        { 0, "Unknown MIDI error" },
        { -10829, "Unknown MIDI error" },
        { -10844, "Unknown MIDI error" },
        { 10838, "Unknown MIDI error" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NMidiOut::result2string(c.code), c.text) << c.code;
}

TEST(NMidiOutTest, WithoutAServerOpeningFailsAtOnceAndStartsNone)
{
    // A server name nobody runs. A hang would end the test program here.
    setenv("JACK_DEFAULT_SERVER", tavi::test::TJackServer::uniqueName().c_str(), 1);
    alarm(30);

    unsigned handle = 12345;
    const long result = NMidiOut::Open(handle, 0);
    EXPECT_EQ(result, -10838);
    EXPECT_EQ(NMidiOut::result2string(result), "Communication with MIDIServer failed.");
    EXPECT_EQ(handle, 12345u);
    EXPECT_EQ(NMidiOut::SlotCount(), 0u);
    EXPECT_EQ(NMidiOut::DeviceRefCount(0), 0);

    EXPECT_EQ(NMidiOut::GetDeviceCount(), 0u);
    EXPECT_EQ(NMidiOut::DeviceToName(0), "");
    EXPECT_EQ(NMidiOut::NameToDevice("fluidsynth:midi_00"), 0u);
    EXPECT_EQ(NMidiOut::ShortMsg(0, 0x643C90), -10830);
    NMidiOut::Close(0);
    NMidiOut::Reset(0);
    alarm(0);
}

} // namespace
