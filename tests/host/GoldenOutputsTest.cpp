// Outputs that other programs and people read, kept byte for byte: what `tavi info` says of the
// plug-in, the LV2 bundle's description that hosts parse, and the notes `tavi convert` gives for
// the example (the clean-up as the command line runs it, and as a DAW plays the plug-in). A
// change to any of them shows up here as a diff; when it is wanted, TAVI_UPDATE_GOLDEN=1 rewrites
// the golden copies in tests/golden for review.

#include "tests/host/HostTestFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace tavi::test;

// The text with every mention of the build folder written as <build>, so the copy holds
// wherever the project is built.
std::string withoutBuildFolder(std::string text)
{
    const std::string build = TAVI_BINARY_DIR;
    for (size_t at; (at = text.find(build)) != std::string::npos;)
        text.replace(at, build.size(), "<build>");
    return text;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(GoldenOutputs, CommandsPrintWhatTheyPrintedBefore)
{
    const struct {
        std::string golden;
        std::vector<std::string> args;
    } cases[] = {
        { "tavi-info.txt", { "info" } },
        { "example.notes.csv", { "convert", exampleAudio(), "--csv" } },
        { "example.live.csv", { "convert", exampleAudio(), "--live", "--csv" } },
    };
    // tavi info names the JACK MIDI input the device number plays on now: with no JACK server
    // to ask (one of a name nobody runs), it says the same on every machine.
    const std::vector<std::string> noJack
        = { "JACK_DEFAULT_SERVER=tavi-golden-no-server", "JACK_NO_START_SERVER=1" };
    for (const auto& c : cases) {
        const ProgramRun run = runTavi(c.args, noJack);
        ASSERT_EQ(run.exitStatus, 0) << c.golden << ": " << run.err;
        expectMatchesGolden(c.golden, withoutBuildFolder(run.out));
    }
}

TEST(GoldenOutputs, Lv2BundleDescribesThePluginAsBefore)
{
    for (const std::string name : { "manifest.ttl", "TAVI.ttl" })
        expectMatchesGolden("lv2-" + name, bytesOf(std::string(TAVI_BINARY_DIR) + "/TAVI.lv2/" + name));
}

} // namespace
