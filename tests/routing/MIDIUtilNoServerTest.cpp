// The MIDI device layer where no JACK server runs, as when a user opens the editor (which
// lists the devices) on a machine without one: nothing on stderr from libjack, and the host's
// own message functions for libjack stay in place.

#include "routing/MIDIUtil.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> hostHeard;

void hostError(const char* message)
{
    hostHeard.push_back(std::string("error: ") + message);
}

void hostInfo(const char* message)
{
    hostHeard.push_back(std::string("info: ") + message);
}

// What `work` writes on stderr (file descriptor 2, where libjack prints).
std::string stderrOf(const std::function<void()>& work)
{
    std::fflush(stderr);
    char path[] = "/tmp/tavi-stderr-XXXXXX";
    const int file = ::mkstemp(path);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    ::unlink(path);
    return text;
}

class MIDIUtilNoServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("JACK_DEFAULT_SERVER", "tavi-routing-test-no-such-server", 1);
        hostHeard.clear();
    }
    void TearDown() override
    {
        jack_set_error_function(nullptr); // libjack's own again
        jack_set_info_function(nullptr);
        ::unsetenv("JACK_DEFAULT_SERVER");
    }
};

TEST_F(MIDIUtilNoServer, LibjackPrintsWhenLeftAlone)
{
    // The condition the other tests rely on: a client that cannot reach a server makes libjack
    // print, so silence below is the device layer's doing.
    const std::string printed = stderrOf([] {
        jack_status_t status {};
        EXPECT_EQ(jack_client_open("tavi-probe", JackNoStartServer, &status), nullptr);
    });
    EXPECT_NE(printed, "");
}

TEST_F(MIDIUtilNoServer, ListingAndOpeningPrintNothingAndKeepTheHostsMessageFunctions)
{
    jack_set_error_function(hostError);
    jack_set_info_function(hostInfo);
    const std::string printed = stderrOf([] {
        EXPECT_TRUE(MIDIUtil::getDeviceNames().empty());
        EXPECT_EQ(MIDIUtil::initClientAndPort(), MIDIUtil::kServerFailed);
        MIDIUtil::MIDIEndpointRef endpoint = nullptr;
        EXPECT_EQ(MIDIUtil::Open(endpoint, 0), MIDIUtil::kServerFailed);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(hostHeard, std::vector<std::string> {});
    EXPECT_EQ(jack_error_callback, &hostError);
    EXPECT_EQ(jack_info_callback, &hostInfo);
    // The host's functions still get libjack's messages for its own clients.
    jack_status_t status {};
    EXPECT_EQ(jack_client_open("tavi-probe", JackNoStartServer, &status), nullptr);
    EXPECT_FALSE(hostHeard.empty());
}

} // namespace
