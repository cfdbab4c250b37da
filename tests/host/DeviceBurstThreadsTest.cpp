// --midi-device without --realtime: the file streams far faster than JACK cycles, and the
// plug-in's queue for the device holds 1024 messages. A stream that sends many more note
// messages than that must still deliver every one to the synthesizer, in order, or notes stick.

#include "tests/support/Tone.h"
#include "tests/host/HostTestFixture.h"
#include "tests/routing/JackFixture.h"

#include "host/PluginDeviceOutput.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

using tavi::test::runTavi;
using tavi::test::ScratchFolder;
using tavi::test::sharedJackServer;
using tavi::test::TMidiReceiver;
using Event = TMidiReceiver::Event;

namespace {

constexpr int kRate = 44100;

// `count` tones of 80 ms with 20 ms of silence between them, their keys walking up and down
// an octave so that neighbours differ.
std::string writeFastTones(const ScratchFolder& folder, int count)
{
    static const int keys[] = { 60, 64, 67, 72, 76, 72, 67, 64 };
    std::vector<float> samples;
    const int gap = kRate * 2 / 100;
    for (int n = 0; n < count; ++n) {
        tavi::test::append(samples, tavi::test::sineTone(tavi::test::keyFrequency(keys[n % 8]), 0.08, kRate));
        samples.insert(samples.end(), gap, 0.0f);
    }
    const std::string path = (folder / "tones.wav").string();
    tavi::test::writeFloatWav(path, samples, 1, kRate);
    return path;
}

// The keys of the notes `tavi convert --csv` printed, in onset order.
std::vector<int> csvKeys(const std::string& csv)
{
    std::vector<int> keys;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        double onset = 0, offset = 0;
        int key = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%d", &onset, &offset, &key) == 3)
            keys.push_back(key);
    }
    return keys;
}

class DeviceBurst : public ::testing::Test {
protected:
    void SetUp() override { sharedJackServer(); }
};

// A test plug-in sends 100 note-on/note-off pairs per block, 12000 messages and more in all,
// much faster than JACK cycles: without waiting for room all but about a queue's worth would
// be lost.
TEST_F(DeviceBurst, EveryMessageOfABurstingPlugInArrivesInOrder)
{
    ScratchFolder folder;
    const std::string silence = (folder / "silence.wav").string();
    constexpr int kBlocks = 60;
    tavi::test::writeFloatWav(silence, std::vector<float>(kBlocks * 512, 0.0f), 1, kRate);
    const std::string plugin = tavi::test::testPlugin("DeviceSenderPlugin");
    const std::vector<std::string> commands[] = {
        { "run", silence, "--plugin", plugin, "--midi-device", "synth:in" },
        { "convert", silence, "--csv", "--plugin", plugin, "--midi-device", "0", "--block", "300" },
    };
    for (const auto& args : commands) {
        TMidiReceiver synth("synth", { "in" });
        const tavi::test::ProgramRun run = runTavi(args);
        ASSERT_EQ(run.exitStatus, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(run.err.find("stopped taking notes"), std::string::npos) << run.err;
        // One burst per block: convert streams the same samples in more, smaller blocks.
        const std::size_t blocks = args[0] == "run" ? kBlocks : (kBlocks * 512 + 299) / 300;
        std::vector<Event> expected;
        for (std::size_t pair = 0; pair < blocks * 100; ++pair) {
            const auto key = static_cast<unsigned char>(pair % 128);
            expected.push_back({ 0, { 0x90, key, 100 } });
            expected.push_back({ 0, { 0x80, key, 0 } });
        }
        tavi::test::waitUntil([&] { return synth.events().size() >= expected.size(); });
        const std::vector<Event> events = synth.events();
        ASSERT_EQ(events.size(), expected.size()) << args[0];
        EXPECT_TRUE(events == expected) << args[0] << ": not in the order sent";
    }
}

// The TAVI plug-in answers the host's question about its device queue.
TEST_F(DeviceBurst, TheTaviPlugInReportsItsDeviceQueue)
{
    TMidiReceiver synth("synth", { "in" });
    PluginHost host(tavi::test::taviPlugin(), 44100.0f, 512);
    VstIntPtr answer[2] = { -1, -1 };
    EXPECT_EQ(
        host.dispatch(effVendorSpecific, PluginDeviceOutput::kMidiQueueOpcodeIndex, 0, answer), 1);
    EXPECT_EQ(answer[1], 1024);
    const PluginDeviceOutput device(host, "synth:in");
    EXPECT_EQ(
        host.dispatch(effVendorSpecific, PluginDeviceOutput::kMidiQueueOpcodeIndex, 0, answer), 1);
    EXPECT_GE(answer[0], 0);
    EXPECT_LE(answer[0], 1); // at most the program change sent on opening
}

// The same end to end with the TAVI plug-in: 70 s of short tones, streamed in well under a
// second, every note the host collected played and ended on the device.
TEST_F(DeviceBurst, EveryNoteOnAndNoteOffOfALongFileReachesTheDeviceInOrder)
{
    ScratchFolder folder;
    const std::string tones = writeFastTones(folder, 700);
    TMidiReceiver synth("synth", { "in" });
    const tavi::test::ProgramRun run
        = runTavi({ "convert", tones, "--csv", "--raw", "--midi-device", "synth:in" });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("stopped taking notes"), std::string::npos) << run.err;
    const std::vector<int> expected = csvKeys(run.out);
    // Note-ons and note-offs: far more than one queue holds.
    ASSERT_GT(expected.size(), 600u);

    // tavi returns only once the queue is empty; the last cycle may still be on its way.
    tavi::test::waitUntil([&] { return synth.events().size() >= 2 * expected.size() + 1; });
    const std::vector<Event> events = synth.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], (Event { 0, { 0xC0, 0 } }));
    std::vector<int> played;
    std::set<int> sounding;
    std::size_t unmatchedOffs = 0;
    for (std::size_t i = 1; i < events.size(); ++i) {
        const Event& event = events[i];
        ASSERT_EQ(event.bytes.size(), 3u) << i;
        if (event.bytes[0] == 0x90 && event.bytes[2] > 0) {
            EXPECT_TRUE(sounding.insert(event.bytes[1]).second) << "key started twice at " << i;
            played.push_back(event.bytes[1]);
        } else if (event.bytes[0] == 0x80 || event.bytes[0] == 0x90) {
            unmatchedOffs += sounding.erase(event.bytes[1]) == 1 ? 0 : 1;
        }
    }
    EXPECT_EQ(unmatchedOffs, 0u);
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes stuck";
    EXPECT_EQ(played, expected);
}

} // namespace
