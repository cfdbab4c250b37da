// tavi convert with many inputs and an output folder: one MIDI file per input, failures that
// leave the others written, and command lines that would lose a file refused up front.

#include "host/AudioFile.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace tavi::test;
namespace fs = std::filesystem;

// The example recording, or its first `seconds`, as a WAV file.
std::string writeInput(const ScratchFolder& folder, const std::string& name, double seconds = 0)
{
    // The recording is read as float samples and written back as mono 44100 Hz WAV, so seconds is
    // counted in samples at that rate.
    std::vector<float> samples = AudioFileReader(exampleAudio()).readAll();
    // resize truncates the samples, or pads them with zeros if the recording is shorter than
    // requested.
    if (seconds > 0)
        samples.resize(static_cast<std::size_t>(seconds * 44100));
    // Creates any folder the name includes, such as sub/.
    fs::create_directories((folder / name).parent_path());
    const std::string path = (folder / name).string();
    writeFloatWav(path, samples, 1, 44100);
    return path;
}

std::string contents(const fs::path& path)
{
    // Reads the whole file as bytes so that MIDI outputs can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// What converting `input` alone writes, and the number of notes it reports.
std::string convertAlone(const ScratchFolder& folder, const std::string& input, long& notes)
{
    // Every solo conversion writes the same alone.mid, so its contents are read before the next
    // call overwrites it.
    const std::string output = (folder / "alone.mid").string();
    const ProgramRun run = runTavi({ "convert", input, "-o", output });
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // stol reads the number at the start of standard output and throws if there is none; the
    // counts add up across calls.
    notes += std::stol(run.out);
    return contents(output);
}

TEST(ConvertBatch, EveryInputGetsTheFileItsConversionAloneWrites)
{
    ScratchFolder folder;
    // The inputs have three different lengths, a double extension and a file in a subfolder.
    const std::vector<std::string> inputs = { writeInput(folder, "a.wav", 1.5),
        writeInput(folder, "b.flac.wav", 3), writeInput(folder, "sub/c.wav") };
    // Only the last extension is replaced, and c.mid lands directly in the output folder, not
    // under sub/.
    const char* const names[] = { "a.mid", "b.flac.mid", "c.mid" };
    long notes = 0;
    std::vector<std::string> alone;
    for (const std::string& input : inputs)
        alone.push_back(convertAlone(folder, input, notes));
    ASSERT_GT(notes, 0);

    // Both spellings of the option must behave alike; each gets its own output folder.
    for (const std::string& option : { std::string("-o"), std::string("--output-dir") }) {
        const fs::path out = folder / ("out" + option);
        std::vector<std::string> args = { "convert" };
        args.insert(args.end(), inputs.begin(), inputs.end());
        // "-o" names a folder by its final slash; the folder is made.
        args.insert(
            args.end(), { option, out.string() + (option == "-o" ? "/" : ""), "--jobs", "2" });
        const ProgramRun run = runTavi(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("3 of 3 files converted into " + out.string()), std::string::npos)
            << run.out;
        // The batch's note total must equal the sum of the solo counts.
        EXPECT_NE(run.out.find("(2 at a time): " + std::to_string(notes) + " notes in"),
            std::string::npos)
            << run.out;
        // Each batch output must match its solo conversion byte for byte.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(contents(out / names[i]), alone[i]) << names[i];
    }
}

TEST(ConvertBatch, AFailedFileLeavesTheOthersWrittenAndTheStatusSaysSo)
{
    ScratchFolder folder;
    const std::string good = writeInput(folder, "good.wav", 2);
    const std::string text = (folder / "text.wav").string();
    // This input has a .wav name but text contents, and the next path is never created.
    std::ofstream(text) << "not audio\n";
    const std::string missing = (folder / "missing.wav").string();
    const std::string also = writeInput(folder, "also.wav", 1);
    long notes = 0;
    const std::string goodAlone = convertAlone(folder, good, notes);
    const std::string alsoAlone = convertAlone(folder, also, notes);

    const fs::path out = folder / "out";
    const ProgramRun run = runTavi(
        { "convert", good, text, missing, also, "--output-dir", out.string(), "--jobs", "1" });
    // Exit status 1 means some files failed, as opposed to 2 for a command line that is refused.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("tavi convert: " + text + ": cannot read audio"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tavi convert: " + missing + ": cannot open"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("2 of 4 files converted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 failed"), std::string::npos) << run.out;
    EXPECT_EQ(contents(out / "good.mid"), goodAlone);
    EXPECT_EQ(contents(out / "also.mid"), alsoAlone);
    // The failed inputs leave no output behind.
    EXPECT_FALSE(fs::exists(out / "text.mid"));
    EXPECT_FALSE(fs::exists(out / "missing.mid"));
}

TEST(ConvertBatch, CommandLinesThatWouldLoseAFileAreRefused)
{
    ScratchFolder folder;
    // song.wav and song.flac, in different folders, would both become song.mid.
    const std::string first = writeInput(folder, "one/song.wav", 0.5);
    const std::string second = writeInput(folder, "two/song.flac", 0.5);
    const std::string other = writeInput(folder, "one/other.wav", 0.5);
    // A MIDI file given as an input, in the output folder: its output is itself.
    const std::string midi = (folder / "one/other.mid").string();
    // With -o naming folder one, this input's output other.mid would be the input itself.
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
    // The refused runs create neither the folder nor the single-file output, and they leave the
    // MIDI input untouched.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".mid"));
    std::ifstream in(midi);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MThd");
}

TEST(ConvertBatch, AnOutputFolderBehindADanglingLinkIsNamedAsSuch)
{
    ScratchFolder folder;
    const std::string input = writeInput(folder, "song.wav", 0.5);
    // The link points at a folder that does not exist.
    fs::create_directory_symlink(folder / "nowhere", folder / "link");
    // The link as the folder itself, and as a folder on the way to it.
    for (const std::string output : { "link/", "link/deeper/" }) {
        const ProgramRun run = runTavi({ "convert", input, "-o", (folder / output).string() });
        EXPECT_EQ(run.exitStatus, 1) << output << "\n" << run.err;
        EXPECT_NE(run.err.find((folder / "link").string() + " is a symbolic link to "
                      + (folder / "nowhere").string() + ", which does not exist"),
            std::string::npos)
            << run.err;
        // The message must name the link and its target, not give a bare "File exists" error.
        EXPECT_EQ(run.err.find("File exists"), std::string::npos) << run.err;
    }
    // No run follows the link and creates its target.
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

} // namespace
