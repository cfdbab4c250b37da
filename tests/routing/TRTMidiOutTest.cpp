// The MIDI device output where no JACK server runs.

#include "routing/TRTMidiOut.h"

#include "routing/NMidiOut.h"
#include "tests/routing/JackFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

TEST(TRTMidiOutTest, WithoutAServerConstructionThrowsTheDeviceLayersText)
{
    setenv("JACK_DEFAULT_SERVER", tavi::test::TJackServer::uniqueName().c_str(), 1);
    alarm(30); // a hang ends the program here
    try {
        TRTMidiOut out(0);
        ADD_FAILURE() << "opened a device without a server";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Communication with MIDIServer failed.");
    }
    EXPECT_EQ(NMidiOut::SlotCount(), 0u);
    alarm(0);
}
