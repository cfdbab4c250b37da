#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace tavi::test;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(PluginRecording, ConvertWritesThePluginsOwnRecordingBesideTheHostsFile)
{
    ScratchFolder folder;
    const std::string hostFile = (folder / "host.mid").string();
    const std::string recording = (folder / "rec.mid").string();
    ProgramRun run
        = runTavi({ "convert", exampleAudio(), "-o", hostFile, "--raw", "--record", recording });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "Plug-in recording written: " + recording)) << run.out;

    // The same detector heard the same audio: the same notes, dated alike (the recording is
    // measured from the first sample too, since the silence before the first note counts).
    std::vector<ReadNote> fromHost = readMidiWithMido(hostFile);
    std::vector<ReadNote> fromPlugin = readMidiWithMido(recording);
    ASSERT_FALSE(fromHost.empty());
    ASSERT_EQ(fromPlugin.size(), fromHost.size());
    for (std::size_t i = 0; i < fromHost.size(); ++i) {
        EXPECT_EQ(fromPlugin[i].key, fromHost[i].key) << i;
        EXPECT_NEAR(fromPlugin[i].onset, fromHost[i].onset, 0.03) << i;
    }
}

TEST(PluginRecording, RunWritesTheRecordingOnSuspend)
{
    ScratchFolder folder;
    const std::string recording = (folder / "rec.mid").string();
    ProgramRun run = runTavi({ "run", exampleAudio(), "--record", recording });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "Plug-in recording written: " + recording)) << run.out;
    EXPECT_FALSE(readMidiWithMido(recording).empty());
    EXPECT_EQ(folder.entries(), std::vector<std::string> { "rec.mid" });
}

TEST(PluginRecording, SilenceRecordsNothingAndWritesNoFile)
{
    ScratchFolder folder;
    const std::string silence = (folder / "silence.wav").string();
    writeFloatWav(silence, std::vector<float>(44100, 0.0f), 1, 44100);
    const std::string recording = (folder / "rec.mid").string();
    ProgramRun run = runTavi({ "convert", silence, "--record", recording });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "no notes")) << run.out;
    EXPECT_FALSE(fs::exists(recording));
}

TEST(PluginRecording, RefusesAFolderItCannotWriteAndPluginsThatDoNotRecord)
{
    ScratchFolder folder;
    ProgramRun missing = runTavi(
        { "run", exampleAudio(), "--record", (folder / "no-such-folder" / "rec.mid").string() });
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(contains(missing.err, "cannot write a file in folder")) << missing.err;

    ProgramRun other = runTavi({ "run", exampleAudio(), "--plugin", testPlugin("MidiSenderPlugin"),
        "--record", (folder / "rec.mid").string() });
    EXPECT_EQ(other.exitStatus, 1);
    EXPECT_TRUE(contains(other.err, "does not take a recording file name")) << other.err;

    ProgramRun empty = runTavi({ "convert", exampleAudio(), "--record", "" });
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace
