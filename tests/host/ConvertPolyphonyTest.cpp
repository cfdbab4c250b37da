// tavi convert --polyphony as a user turns the plug-in's Polyphony control: a lone tone keeps
// its note at every setting, and the option counts as the control does ("high" at 0.87), with
// the old count, the detector's relative gate, under --relative-gate.

#include "tests/support/Tone.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace tavi::test;

std::string chords()
{
    return std::string(TAVI_SOURCE_DIR) + "/tests/host/golden/chords.wav";
}

std::string rawNotes(const std::string& input, const std::vector<std::string>& options)
{
    std::vector<std::string> args { "convert", input, "--raw", "--csv" };
    args.insert(args.end(), options.begin(), options.end());
    const ProgramRun run = runTavi(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.out;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The harmonic unmixing leaves a pure tone a small part of its energy, far below the square of
// its own amplitude that the relative gate measures from: the loudest note must pass anyway.
TEST(ConvertPolyphony, ALoneSineGivesItsNoteAtEveryPolyphony)
{
    ScratchFolder folder;
    const std::string input = (folder / "a440.wav").string();
    writeFloatWav(input, tavi::test::sineTone(440.0, 2.0, 44100), 1, 44100); // -6 dBFS

    const std::string oneNote = "onset_s,offset_s,key,velocity,channel\n"
                                "0.000000,2.000000,69,100,1\n";
    // From "low" through "med" and "high" to the top, the default (0.87) among them.
    for (const char* polyphony :
        { "0", "0.1", "0.2", "0.3", "0.34", "0.5", "0.6", "0.67", "0.75", "0.87", "0.95", "1" })
        EXPECT_EQ(rawNotes(input, { "--polyphony", polyphony }), oneNote) << polyphony;
}

TEST(ConvertPolyphony, CountsAsTheHostsControlAndTheRelativeGateTheOtherWay)
{
    // The chords' notes at the plug-in's start value, as it sent them before either option.
    const std::string atDefault
        = fileText(std::string(TAVI_SOURCE_DIR) + "/tests/host/golden/chords.raw.csv");
    EXPECT_EQ(rawNotes(chords(), {}), atDefault);
    EXPECT_EQ(rawNotes(chords(), { "--polyphony", "0.87" }), atDefault);
    EXPECT_EQ(rawNotes(chords(), { "--relative-gate", "0.13" }), atDefault);

    // "low" keeps only the loudest note of each chord, however it is counted.
    const std::string low = rawNotes(chords(), { "--polyphony", "0.13" });
    EXPECT_EQ(rawNotes(chords(), { "--relative-gate", "0.87" }), low);
    EXPECT_EQ(low,
        "onset_s,offset_s,key,velocity,channel\n"
        "0.000000,0.698798,60,100,1\n"
        "0.696803,1.416803,57,100,1\n"
        "1.412154,2.300000,50,100,1\n");
}

} // namespace
