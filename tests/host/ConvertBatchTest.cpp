// tavi convert with many inputs and an output folder: one MIDI file per input, failures that
// leave the others written, and command lines that would lose a file refused up front.

#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace tavi::test;
namespace fs = std::filesystem;

// An input of `blocks` blocks of 512 samples: the test plug-in sends one note per block.
std::string writeInput(const ScratchFolder& folder, const std::string& name, int blocks)
{
    fs::create_directories((folder / name).parent_path());
    const std::string path = (folder / name).string();
    writeFloatWav(
        path, std::vector<float>(static_cast<std::size_t>(blocks) * 512, 0.25f), 1, 44100);
    return path;
}

TEST(ConvertBatch, EveryInputGetsItsMidiFileInTheFolder)
{
    ScratchFolder folder;
    const std::vector<std::string> inputs = { writeInput(folder, "a.wav", 1),
        writeInput(folder, "b.flac.wav", 2), writeInput(folder, "sub/c.wav", 3) };
    const std::string plugin = testPlugin("MidiSenderPlugin");
    for (const std::string& option : { std::string("-o"), std::string("--output-dir") }) {
        const fs::path out = folder / ("out" + option);
        std::vector<std::string> args = { "convert" };
        args.insert(args.end(), inputs.begin(), inputs.end());
        // "-o" names a folder by its final slash; the folder is made.
        args.insert(args.end(),
            { option, out.string() + (option == "-o" ? "/" : ""), "--jobs", "2", "--plugin",
                plugin });
        const ProgramRun run = runTavi(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("3 of 3 files converted into " + out.string()), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("(2 at a time): 6 notes in"), std::string::npos) << run.out;
        const struct {
            const char* name;
            std::size_t notes;
        } expected[] = { { "a.mid", 1 }, { "b.flac.mid", 2 }, { "c.mid", 3 } };
        for (const auto& e : expected)
            EXPECT_EQ(readMidiWithMido((out / e.name).string()).size(), e.notes) << e.name;
    }
}

TEST(ConvertBatch, AFailedFileLeavesTheOthersWrittenAndTheStatusSaysSo)
{
    ScratchFolder folder;
    const std::string good = writeInput(folder, "good.wav", 2);
    const std::string text = (folder / "text.wav").string();
    std::ofstream(text) << "not audio\n";
    const std::string missing = (folder / "missing.wav").string();
    const std::string also = writeInput(folder, "also.wav", 1);
    const fs::path out = folder / "out";
    const ProgramRun run = runTavi({ "convert", good, text, missing, also, "--output-dir",
        out.string(), "--jobs", "1", "--plugin", testPlugin("MidiSenderPlugin") });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("tavi convert: " + text + ": cannot read audio"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tavi convert: " + missing + ": cannot open"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("2 of 4 files converted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 failed"), std::string::npos) << run.out;
    EXPECT_EQ(readMidiWithMido((out / "good.mid").string()).size(), 2u);
    EXPECT_EQ(readMidiWithMido((out / "also.mid").string()).size(), 1u);
    EXPECT_FALSE(fs::exists(out / "text.mid"));
    EXPECT_FALSE(fs::exists(out / "missing.mid"));
}

TEST(ConvertBatch, CommandLinesThatWouldLoseAFileAreRefused)
{
    ScratchFolder folder;
    const std::string first = writeInput(folder, "one/song.wav", 1);
    const std::string second = writeInput(folder, "two/song.flac", 1);
    const std::string other = writeInput(folder, "one/other.wav", 1);
    // A MIDI file given as an input, in the output folder: its output is itself.
    const std::string midi = (folder / "one/other.mid").string();
    std::ofstream(midi) << "MThd";
    const std::string out = (folder / "out").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        { { "convert", first, second, "-o", out + "/" }, "would both be written to" },
        { { "convert", first, midi, "-o", (folder / "one").string() },
            "would overwrite the input" },
        { { "convert", first, other, "-o", out + ".mid" }, "several inputs need an output folder" },
        { { "convert", first, other, "--output-dir", out, "--csv" }, "--csv takes one input" },
        { { "convert", first, "-o", out + "/", "--output-dir", out }, "not both" },
    };
    for (const auto& c : cases) {
        const ProgramRun run = runTavi(c.args);
        EXPECT_EQ(run.exitStatus, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".mid"));
    std::ifstream in(midi);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MThd");
}

} // namespace
