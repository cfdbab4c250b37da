// tavi convert as users run it: the MIDI file it writes, read back with Debian's mido.

#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace tavi::test;

TEST(ConvertCommand, WritesTheEventsOfAnyPluginAsAMidiFile)
{
    // The test plug-in sends one note-on per block at the block's middle, key = block number,
    // and never a note-off: every note ends with the audio.
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    const std::string output = (folder / "out.mid").string();
    writeFloatWav(input, std::vector<float>(4 * 512 * 2, 0.25f), 2, 44100);
    const ProgramRun run = runTavi(
        { "convert", input, "-o", output, "--raw", "--plugin", testPlugin("MidiSenderPlugin") });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("4 notes found"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("MIDI file written: " + output), std::string::npos) << run.out;

    const std::vector<ReadNote> notes = readMidiWithMido(output);
    ASSERT_EQ(notes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(notes[i].key, i);
        // 240 ticks per second (120 per quarter at 120 bpm): within a tick of the sample.
        EXPECT_NEAR(notes[i].onset, (512.0 * i + 256) / 44100, 1.0 / 200) << i;
        EXPECT_NEAR(notes[i].offset, 2048.0 / 44100, 1.0 / 200) << i;
    }
}

TEST(ConvertCommand, CsvGoesToStdoutAloneWithTheSummaryOnStderr)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(2 * 512 * 2, 0.25f), 2, 44100);
    const ProgramRun run = runTavi(
        { "convert", input, "--csv", "--raw", "--plugin", testPlugin("MidiSenderPlugin") });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out,
        "onset_s,offset_s,key,velocity,channel\n"
        "0.005805,0.023220,0,100,1\n"
        "0.017415,0.023220,1,100,1\n");
    EXPECT_NE(run.err.find("2 notes found"), std::string::npos) << run.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string> { "in.wav" });
}

TEST(ConvertCommand, BadCommandLinesAndRefusedValues)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(1024, 0.0f), 1, 44100);
    const std::string output = (folder / "out.mid").string();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        { { "convert", input }, 2, "-o OUT.mid, --csv, or both" },
        { { "convert", "-o", output }, 2, "" },
        { { "convert", input, "-o", output, "--velocity", "0" }, 2, "--velocity needs a whole" },
        { { "convert", input, "-o", output, "--velocity", "loud" }, 2, "not 'loud'" },
        { { "convert", input, "-o", output, "--sensitivity", "5" }, 2, "-40 to 0, not '5'" },
        { { "convert", input, "-o", output, "--polyphony", "1.5" }, 2, "0 to 1, not '1.5'" },
        { { "convert", input, "-o", output, "--relative-gate", "-0.1" }, 2, "0 to 1, not '-0.1'" },
        { { "convert", input, "-o", output, "--polyphony", "0.5", "--relative-gate", "0.5" }, 2,
            "either --polyphony or --relative-gate" },
        { { "convert", input, "-o", output, "--block", "0" }, 2, "" },
        { { "convert", (folder / "missing.wav").string(), "-o", output }, 1, "missing.wav" },
    };
    for (const auto& c : cases) {
        const ProgramRun run = runTavi(c.args);
        EXPECT_EQ(run.exitStatus, c.status) << c.args.back() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.args.back();
    }
}

} // namespace

namespace {

// The TAVI plug-in dates its events inside each block for hosts that play them; tavi convert
// asks for the exact dates instead, so a note's onset does not depend on the block size. (The
// tone starts on a boundary of both block sizes, so both runs decide on the same frames.)
TEST(ConvertCommand, TaviOnsetsAreExactWhateverTheBlockSize)
{
    ScratchFolder folder;
    const std::string input = (folder / "tone.wav").string();
    std::vector<float> audio(20480, 0.0f);
    for (int i = 0; i < 44100 / 2; ++i)
        audio.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
    audio.resize(audio.size() + 4410, 0.0f);
    writeFloatWav(input, audio, 1, 44100);
    std::string first;
    for (const char* block : { "256", "4096" }) {
        const ProgramRun run = runTavi({ "convert", input, "--csv", "--raw", "--block", block });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // The first note line up to its onset.
        const std::size_t line = run.out.find('\n') + 1;
        const std::string onset = run.out.substr(line, run.out.find(',', line) - line);
        if (first.empty()) {
            first = onset;
            EXPECT_NE(run.out.find(",69,100,1\n"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(onset, first) << "block " << block;
        }
    }
}

} // namespace
