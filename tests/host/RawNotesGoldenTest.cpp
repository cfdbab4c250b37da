// With the clean-up off the plug-in sends the detector's notes exactly as it did before the
// clean-up joined it: the same notes at the same samples, and the same recording. The golden
// files were written by the plug-in as it was then. The recording is compared event by event as
// a MIDI reader (midicsv) reads it, simultaneous events in any order: the note document orders
// notes that start together by where they lie in memory.

#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>
#include <iterator>
#include <string>

namespace {

using namespace tavi::test;

std::string golden(const std::string& name)
{
    return std::string(TAVI_SOURCE_DIR) + "/tests/host/golden/" + name;
}

// The file's events as midicsv lists them, sorted: events at one tick in any order.
std::vector<std::string> eventsOf(const std::string& path)
{
    const ProgramRun run = runProgram("midicsv", { path });
    EXPECT_EQ(run.exitStatus, 0) << path << ": " << run.err;
    std::vector<std::string> lines;
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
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
        EXPECT_EQ(eventsOf(recording), eventsOf(golden(c.name + ".raw.record.mid"))) << c.name;
    }
}

} // namespace
