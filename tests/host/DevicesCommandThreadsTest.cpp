// tavi devices and --midi-device against a JACK server of the tests' own: the TAVI plug-in,
// loaded by tavi, plays what it hears on a real receiving client.

#include "tests/support/Tone.h"
#include "tests/host/HostTestFixture.h"
#include "tests/routing/JackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

using tavi::test::runTavi;
using tavi::test::ScratchFolder;
using tavi::test::sharedJackServer;
using tavi::test::TMidiReceiver;
using Event = TMidiReceiver::Event;

namespace {

// Sine tones of MIDI keys at 44.1 kHz, written as a WAV file.
std::string writeMelody(const ScratchFolder& folder, const std::vector<int>& keys, double seconds)
{
    const std::string path = (folder / "melody.wav").string();
    tavi::test::writeFloatWav(path, tavi::test::keyTones(keys, seconds, 44100), 1, 44100);
    return path;
}

// Note-on keys in order; every note must end on channel 0.
std::vector<int> playedKeys(const std::vector<Event>& events)
{
    std::vector<int> keys;
    std::set<int> sounding;
    for (const Event& event : events) {
        if (event.bytes[0] == 0x90) {
            sounding.insert(event.bytes[1]);
            keys.push_back(event.bytes[1]);
        } else if (event.bytes[0] == 0x80) {
            EXPECT_EQ(sounding.erase(event.bytes[1]), 1u);
        }
    }
    EXPECT_TRUE(sounding.empty());
    return keys;
}

class DevicesCommand : public ::testing::Test {
protected:
    void SetUp() override { sharedJackServer(); }
};

TEST_F(DevicesCommand, ListsTheJackMidiInputsWithTheirNumbers)
{
    TMidiReceiver synth("synth", { "in", "drums" });
    const tavi::test::ProgramRun run = runTavi({ "devices" });
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "0 synth:in\n1 synth:drums\n");
}

TEST_F(DevicesCommand, RunAndConvertPlayOnTheDeviceGivenByNameOrNumber)
{
    ScratchFolder folder;
    const std::string melody = writeMelody(folder, { 69, 72, 76 }, 0.3);
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        { { "run", melody, "--midi-device", "synth:in" } },
        { { "convert", melody, "--csv", "--midi-device", "1", "--realtime" } },
    };
    for (const auto& c : cases) {
        TMidiReceiver synth("synth", { "other", "in" });
        const tavi::test::ProgramRun run = runTavi(c.args);
        ASSERT_EQ(run.exitStatus, 0) << c.args[0] << ": " << run.err;
        const std::vector<Event> events = synth.events();
        ASSERT_FALSE(events.empty()) << c.args[0];
        EXPECT_EQ(events[0], (Event { 1, { 0xC0, 0 } })) << c.args[0];
        EXPECT_EQ(playedKeys(events), (std::vector<int> { 69, 72, 76 })) << c.args[0];
        for (const Event& event : events)
            EXPECT_EQ(event.port, 1) << c.args[0] << ": the other input heard something";
    }
}

TEST_F(DevicesCommand, AnUnknownDeviceOrNoServerFailsWithOneLine)
{
    ScratchFolder folder;
    const std::string melody = writeMelody(folder, { 69 }, 0.1);
    TMidiReceiver synth("synth", { "in" });
    // A device that is not there is like a missing file (1); an empty name is a wrong
    // command line (2).
    const struct {
        std::string device;
        int status;
    } cases[] = { { "synth:out", 1 }, { "1", 1 }, { "", 2 } };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& command :
            { std::vector<std::string> { "run", melody }, { "convert", melody, "--csv" } }) {
            std::vector<std::string> args = command;
            args.insert(args.end(), { "--midi-device", c.device });
            const tavi::test::ProgramRun run = runTavi(args);
            EXPECT_EQ(run.exitStatus, c.status) << command[0] << " " << c.device << "\n" << run.err;
            EXPECT_NE(run.err.find("device"), std::string::npos) << run.err;
        }
    }

    // Without a server: our one line on stderr, none of libjack's, and nothing on stdout
    // that a script would take for a device.
    const std::string server = std::getenv("JACK_DEFAULT_SERVER");
    ::setenv("JACK_DEFAULT_SERVER", "tavi-test-nobody", 1);
    const tavi::test::ProgramRun devices = runTavi({ "devices" });
    const tavi::test::ProgramRun play = runTavi({ "run", melody, "--midi-device", "0" });
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    EXPECT_EQ(devices.exitStatus, 0);
    EXPECT_EQ(devices.out, "");
    EXPECT_EQ(devices.err,
        "tavi devices: no MIDI devices: no JACK server is running, or no JACK client has a MIDI "
        "input\n");
    EXPECT_EQ(play.exitStatus, 1);
    EXPECT_EQ(play.err,
        "tavi run: no MIDI device '0': there are none (is a JACK server running? see tavi "
        "devices)\n");
}

// Under the MIDI Out Device row, tavi info names the input its number plays on now.
TEST_F(DevicesCommand, InfoNamesTheInputTheDeviceNumberPlaysOn)
{
    const std::string named = "       0 = First JACK MIDI input; 0 now plays on synth:in (see tavi "
                              "devices)\n";
    const std::string none = "       0 = First JACK MIDI input; 0 names no JACK MIDI input now "
                             "(see tavi devices)\n";
    tavi::test::ProgramRun withInput, withoutInput, withoutServer;
    {
        TMidiReceiver synth("synth", { "in", "drums" });
        withInput = runTavi({ "info" });
    }
    withoutInput = runTavi({ "info" });
    const std::string server = std::getenv("JACK_DEFAULT_SERVER");
    ::setenv("JACK_DEFAULT_SERVER", "tavi-test-nobody", 1);
    withoutServer = runTavi({ "info" });
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);

    const struct {
        const char* situation;
        const tavi::test::ProgramRun& run;
        const std::string& line;
    } cases[] = { { "an input", withInput, named }, { "no input", withoutInput, none },
        { "no server", withoutServer, none } };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run.exitStatus, 0) << c.situation << ": " << c.run.err;
        EXPECT_EQ(c.run.err, "") << c.situation; // nothing of libjack's
        const auto row = c.run.out.find("MIDI Out Device");
        ASSERT_NE(row, std::string::npos) << c.situation;
        const auto next = c.run.out.find('\n', row) + 1;
        EXPECT_EQ(c.run.out.substr(next, c.line.size()), c.line) << c.situation;
    }
}

TEST_F(DevicesCommand, AServerThatDiesWhilePlayingIsReported)
{
    ScratchFolder folder;
    const std::string melody = writeMelody(folder, { 60, 64, 67, 72, 76, 79 }, 0.5);
    tavi::test::ProgramRun run;
    {
        TMidiReceiver synth("synth", { "in" });
        std::thread convert([&] {
            run = runTavi(
                { "convert", melody, "--csv", "--midi-device", "synth:in", "--realtime" });
        });
        // Stop the server once the first note was played, a second into three; the next
        // test starts another.
        synth.waitForEvents(2);
        tavi::test::stopSharedJackServer();
        convert.join();
    }
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("tavi: MIDI device synth:in went away while playing"), std::string::npos)
        << run.err;
    // The notes themselves are all in the output.
    EXPECT_NE(run.out.find(",79,"), std::string::npos) << run.out;
}

} // namespace
