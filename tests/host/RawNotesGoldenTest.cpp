// With the clean-up off the plug-in sends the detector's notes exactly as it did before the
// clean-up joined it: the same notes at the same samples, and the same recording, byte for
// byte. The golden files were written by the plug-in as it was then.

#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace tavi::test;

std::string golden(const std::string& name)
{
    return std::string(TAVI_SOURCE_DIR) + "/tests/host/golden/" + name;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(RawNotes, AreTheDetectorsNotesAsBeforeOnAMelodyAndOnChords)
{
    const struct {
        std::string input, name;
    } cases[] = { { exampleAudio(), "example" }, { golden("chords.wav"), "chords" } };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        const std::string recording = (scratch / "take.mid").string();
        const ProgramRun run
            = runTavi({ "convert", c.input, "--raw", "--csv", "--record", recording });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, bytesOf(golden(c.name + ".raw.csv"))) << c.name;
        EXPECT_EQ(bytesOf(recording), bytesOf(golden(c.name + ".raw.record.mid"))) << c.name;
    }
}

} // namespace
