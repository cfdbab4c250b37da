// What tavi does with the files and values a new user hands it: special files, its own input
// as output, links, permissions, folders, a full stdout, numbers with text after them and
// sample rates it cannot use.

#include "tests/support/Tone.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace tavi::test;
namespace fs = std::filesystem;

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += arg + " ";
    return text;
}

TEST(OutputFiles, DevicesAndFifosAreWrittenThroughNeverReplaced)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(4 * 512, 0.25f), 1, 44100);
    const std::string plugin = testPlugin("MidiSenderPlugin");

    const std::string fifo = (folder / "fifo.mid").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ProgramRun run = runTavi({ "convert", input, "-o", fifo, "--plugin", plugin });
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    char header[4] = {};
    EXPECT_EQ(::read(reader, header, sizeof header), 4);
    ::close(reader);
    EXPECT_EQ(std::string(header, 4), "MThd");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // The always-full device, made in our folder so that /dev is never at stake.
    const std::string full = (folder / "full").string();
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making device nodes needs root";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "convert", input, "-o", full, "--plugin", plugin },
             { "run", input, "--output", full + ".wav", "--plugin", plugin } }) {
        if (args[0] == "run") {
            ASSERT_EQ(::rename(full.c_str(), (full + ".wav").c_str()), 0);
        }
        const ProgramRun failed = runTavi(args);
        EXPECT_EQ(failed.exitStatus, 1) << joined(args);
        EXPECT_NE(failed.err.find("No space left on device"), std::string::npos) << failed.err;
        EXPECT_TRUE(fs::is_character_file(args[3])) << joined(args);
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string> { "fifo.mid", "full.wav", "in.wav" }));
}

TEST(OutputFiles, AnOutputThatIsTheInputIsRefused)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(2048, 0.25f), 1, 44100);
    const std::string link = (folder / "link.wav").string();
    fs::create_symlink("in.wav", link);
    const std::string notes = (folder / "x.tnotes").string();
    std::ofstream(notes) << "TNotes";
    const std::string other = (folder / "other.mid").string();
    // The same file to be made, spelt another way: relative with "./", and through a link.
    const std::string otherRelative = "./" + fs::relative(other).string();
    const std::string otherLink = (folder / "other-link.mid").string();
    fs::create_symlink("other.mid", otherLink);
    const std::string outWav = (folder / "out.wav").string();
    const std::string before = contents(input);

    const std::vector<std::vector<std::string>> cases = {
        { "convert", input, "-o", input },
        { "convert", input, "-o", link },
        { "convert", input, "--record", input },
        { "convert", input, "-o", other, "--record", other },
        { "convert", input, "-o", other, "--record", otherRelative },
        { "convert", input, "-o", otherRelative, "--record", other },
        { "convert", input, "-o", other, "--record", otherLink },
        { "convert", input, "-o", otherLink, "--picture", other },
        { "convert", input, "--record", other, "--picture", otherRelative },
        { "run", input, "--output", outWav, "--record", "./" + fs::relative(outWav).string() },
        { "run", input, "--output", input },
        { "run", input, "--record", link },
        { "notes-to-midi", notes, notes },
    };
    for (const auto& args : cases) {
        const ProgramRun run = runTavi(args);
        EXPECT_EQ(run.exitStatus, 2) << joined(args) << "\n" << run.err;
        EXPECT_NE(run.err.find("would"), std::string::npos) << run.err;
        EXPECT_EQ(contents(input), before) << joined(args);
        EXPECT_EQ(contents(notes), "TNotes") << joined(args);
        EXPECT_FALSE(fs::exists(other)) << joined(args);
        EXPECT_FALSE(fs::exists(outWav)) << joined(args);
    }
}

// One output that cannot be written costs none of the others: each that can be written is,
// and the run fails naming the one that was not.
TEST(OutputFiles, AFailedOutputLeavesTheOthersWritten)
{
    ScratchFolder folder;
    const std::string midi = (folder / "notes.mid").string();
    const std::string recording = (folder / "take.mid").string();
    const std::string picture = (folder / "heard.png").string();
    const struct {
        std::vector<std::string> outputs;
        std::string failed;
        std::vector<std::string> written;
    } cases[] = {
        { { "-o", midi, "--record", "/dev/full", "--picture", picture }, "/dev/full",
            { midi, picture } },
        { { "-o", "/dev/full", "--record", recording, "--picture", picture }, "/dev/full",
            { recording, picture } },
        { { "-o", midi, "--record", recording, "--picture", "/dev/full" }, "/dev/full",
            { midi, recording } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = { "convert", exampleAudio() };
        args.insert(args.end(), c.outputs.begin(), c.outputs.end());
        const ProgramRun run = runTavi(args);
        EXPECT_EQ(run.exitStatus, 1) << joined(args) << "\n" << run.err;
        EXPECT_NE(run.err.find("tavi convert: " + c.failed + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("libpng"), std::string::npos) << run.err;
        for (const std::string& written : c.written) {
            EXPECT_TRUE(fs::exists(written)) << written << " after " << joined(args);
            EXPECT_NE(run.out.find(written), std::string::npos) << run.out;
            fs::remove(written);
        }
    }
}

TEST(OutputFiles, AReplacedFileKeepsItsPermissionsAndALinkItsTarget)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(2048, 0.25f), 1, 44100);
    const std::string plugin = testPlugin("MidiSenderPlugin");
    for (const char* name : { "old.wav", "old.mid" }) {
        std::ofstream(folder / name) << "old";
        fs::permissions(folder / name, fs::perms(0600));
    }
    fs::create_symlink("target.wav", folder / "link.wav");
    fs::create_symlink("target.mid", folder / "link.mid");

    for (const char* output : { "old", "link" }) {
        const std::string wav = (folder / (std::string(output) + ".wav")).string();
        const std::string mid = (folder / (std::string(output) + ".mid")).string();
        const ProgramRun run = runTavi({ "run", input, "--output", wav, "--plugin", plugin });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const ProgramRun convert = runTavi({ "convert", input, "-o", mid, "--plugin", plugin });
        ASSERT_EQ(convert.exitStatus, 0) << convert.err;
    }
    EXPECT_EQ(fs::status(folder / "old.wav").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(folder / "old.mid").permissions(), fs::perms(0600));
    for (const char* name : { "link.wav", "link.mid" })
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
    EXPECT_EQ(contents(folder / "target.mid").substr(0, 4), "MThd");
    EXPECT_EQ(contents(folder / "target.wav").substr(0, 4), "RIFF");
}

TEST(OutputFiles, ARecordingThatCannotBeWrittenFailsWithTheReason)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(2048, 0.25f), 1, 44100);
    const struct {
        std::string record;
        const char* reason;
    } cases[] = {
        { folder.path.string(), "Is a directory" },
        { (folder / std::string(600, 'n')).string() + ".mid", "names of 511 bytes at most" },
    };
    for (const auto& c : cases) {
        for (const char* command : { "run", "convert" }) {
            const ProgramRun run = runTavi({ command, input, "--record", c.record });
            EXPECT_EQ(run.exitStatus, 1) << command << " " << c.record;
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        }
    }
}

TEST(OutputFiles, AFailedWriteOfStdoutFails)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(4 * 512, 0.25f), 1, 44100);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "convert", input, "--csv", "--plugin", testPlugin("MidiSenderPlugin") }, { "info" },
             { "--help" } }) {
        const ProgramRun run = runTavi(args, {}, "/dev/full");
        EXPECT_EQ(run.exitStatus, 1) << joined(args) << "\n" << run.err;
        EXPECT_NE(
            run.err.find("cannot write the output: No space left on device"), std::string::npos)
            << run.err;
    }
}

TEST(OutputFiles, NumbersMustBeWholeAndInRange)
{
    ScratchFolder folder;
    const std::string input = (folder / "in.wav").string();
    writeFloatWav(input, std::vector<float>(1024, 0.0f), 1, 44100);
    const struct {
        const char* option;
        const char* value;
        bool accepted;
    } cases[] = {
        { "--velocity", "1e2", false },
        { "--velocity", "64.9", false },
        { "--velocity", " 64", false },
        { "--velocity", "64", true },
        { "--polyphony", "0.5abc", false },
        { "--polyphony", "nan", false },
        { "--polyphony", "0x0.8p0", false },
        { "--polyphony", ".5", true },
        { "--sensitivity", "-20dB", false },
        { "--sensitivity", "-2e1", true },
        { "--block", "512x", false },
        { "--jobs", "0", false },
        { "--jobs", "two", false },
        { "--jobs", "2", true },
    };
    for (const auto& c : cases) {
        const ProgramRun run = runTavi({ "convert", input, "--csv", c.option, c.value });
        EXPECT_EQ(run.exitStatus, c.accepted ? 0 : 2) << c.option << " " << c.value << run.err;
        if (!c.accepted) {
            EXPECT_NE(
                run.err.find(std::string("option ") + c.option + " needs a"), std::string::npos)
                << run.err;
        }
    }
}

TEST(OutputFiles, SampleRatesBelowFourKilohertzAreRefused)
{
    ScratchFolder folder;
    for (const int rate : { 3999, 4000 }) {
        const std::vector<float> tone = tavi::test::sineTone(440.0, 1.0, rate);
        const std::string input = (folder / (std::to_string(rate) + ".wav")).string();
        writeFloatWav(input, tone, 1, rate);
        const std::string output = (folder / (std::to_string(rate) + ".mid")).string();
        const ProgramRun run = runTavi({ "convert", input, "-o", output });
        if (rate < 4000) {
            EXPECT_EQ(run.exitStatus, 1) << run.out;
            EXPECT_EQ(run.err,
                "tavi convert: " + input
                    + ": a sample rate of 3999 Hz is not supported (at least 4000 Hz; resample "
                      "it first, e.g. sox IN -r 44100 OUT.wav)\n");
            EXPECT_FALSE(fs::exists(output));
        } else {
            EXPECT_EQ(run.exitStatus, 0) << run.err;
            EXPECT_TRUE(fs::exists(output));
        }
    }
}

} // namespace
