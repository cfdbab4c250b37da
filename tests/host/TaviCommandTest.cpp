// The tavi program as users run it: output, exit statuses, files left behind.

#include "host/AudioFile.h"
#include "tests/host/HostTestFixture.h"

#include "TaviVersion.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

namespace {

using namespace tavi::test;

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

TEST(TaviCommand, InfoDescribesOurPlugin)
{
    const ProgramRun run = runTavi({ "info" });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const char* expected :
        { "Name:         TAVI Audio To MIDI VST", "Vendor:       KELMORAN",
            "Product:      TAVI Audio To MIDI VST", "Category:     3 (analysis)",
            "Unique ID:    TAV1", "Inputs:       1", "Outputs:      1",
            "Flags:        0x39 (editor, can-mono, can-replacing, program-chunks)", "Parameters:   97", "Latency:      11025 samples" })
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    // The project's version as one number.
    EXPECT_NE(run.out.find("Version:      " + std::to_string(kTaviVstVendorVersion) + "\n"),
        std::string::npos)
        << run.out;
    for (const char* row : { "Polyphony", "high", "Sensitivity", "-35 dB", "Velocity", "100",
             "MIDI Velocity", "0.870000", "0.875000", "0.790000", "Clean-up", "Look-ahead",
             "250 ms", "0..250 ms, start 250" })
        EXPECT_NE(run.out.find(row), std::string::npos) << row;
}

TEST(TaviCommand, InfoDescribesADebianPlugin)
{
    const char* path = "/usr/lib/vst/3BandEQ-vst.so";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "dpf-plugins-vst not installed";
    const ProgramRun run = runTavi({ "info", "--plugin", path });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const char* expected :
        { "3 Band EQ", "DISTRHO", "Parameters:   6", "Low", "Mid-High Freq" })
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
}

TEST(TaviCommand, RunsAnLspPlugin)
{
    const char* path = "/usr/lib/vst/lsp-plugins/compressor-mono.so";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "lsp-plugins-vst not installed";
    // LSP's libraries keep allocations alive past process end; that is theirs, not ours.
    const std::vector<std::string> environment = { "ASAN_OPTIONS=detect_leaks=0" };
    const ProgramRun info = runTavi({ "info", "--plugin", path }, environment);
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("Compressor Mono"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("LSP"), std::string::npos);
    ScratchFolder folder;
    const std::string output = (folder / "compressed.wav").string();
    const ProgramRun run
        = runTavi({ "run", exampleAudio(), "--plugin", path, "--output", output }, environment);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    AudioFileReader reader(output);
    const std::vector<float> samples = reader.readAll();
    EXPECT_EQ(static_cast<std::int64_t>(samples.size()), AudioFileReader(exampleAudio()).frames());
    for (float sample : samples)
        ASSERT_TRUE(std::isfinite(sample));
}

// The plug-in delays its audio by its look-ahead; tavi run takes the delay off as a DAW does.
TEST(TaviCommand, RunReturnsTheInputBitForBit)
{
    ScratchFolder folder;
    const std::vector<float> input = AudioFileReader(exampleAudio()).readAll();
    ASSERT_GT(input.size(), 44100u);
    for (const char* block : { "1", "333", "512", "4096" }) {
        const std::string output = (folder / (std::string("out-") + block + ".wav")).string();
        const ProgramRun run
            = runTavi({ "run", exampleAudio(), "--output", output, "--block", block });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        AudioFileReader reader(output);
        EXPECT_EQ(reader.sampleRate(), 44100);
        EXPECT_EQ(reader.channels(), 1);
        const std::vector<float> result = reader.readAll();
        ASSERT_EQ(result.size(), input.size()) << "block " << block;
        EXPECT_EQ(std::memcmp(result.data(), input.data(), input.size() * sizeof(float)), 0)
            << "block " << block;
    }
}

TEST(TaviCommand, RunMixesChannelsToMono)
{
    ScratchFolder folder;
    const std::string stereo = (folder / "stereo.wav").string();
    writeFloatWav(stereo, { 0.5f, 0.25f, -1.0f, 0.0f, 0.2f, 0.2f }, 2, 22050);
    const std::string output = (folder / "mono.wav").string();
    // Shorter than the plug-in's latency, which tavi run takes off as a DAW does.
    const ProgramRun run = runTavi({ "run", stereo, "--output", output });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    AudioFileReader reader(output);
    EXPECT_EQ(reader.sampleRate(), 22050);
    EXPECT_EQ(reader.readAll(), (std::vector<float> { 0.375f, -0.5f, 0.2f }));
}

TEST(TaviCommand, RunSetsParametersFromText)
{
    const ProgramRun good = runTavi({ "run", exampleAudio(), "--set", "1=-20", "--set=2=64" });
    EXPECT_EQ(good.exitStatus, 0) << good.err;
    // A value the plug-in refuses is a wrong command line, as in tavi convert, with what the
    // parameter takes. Only a whole finite decimal number in range is taken.
    const struct {
        const char* setting;
        const char* message;
    } refusals[] = {
        { "1=5", "parameter 1 (\"Sensitivity\") refused the value '5': it takes a number from -40 "
                 "to 0" },
        { "2=1e999", "refused the value '1e999': it takes a whole number from 1 to 127" },
        { "2=64abc", "refused the value '64abc'" },
        { "2=0x10", "refused the value '0x10'" },
        { "0=nan", "refused the value 'nan': it takes a number from 0 to 1" },
        { "3=1", "refused the value '1': it takes no typed value" },
    };
    for (const auto& row : refusals) {
        const ProgramRun refused = runTavi({ "run", exampleAudio(), "--set", row.setting });
        EXPECT_EQ(refused.exitStatus, 2) << row.setting;
        EXPECT_NE(refused.err.find(row.message), std::string::npos) << refused.err;
    }
}

TEST(TaviCommand, BadInputFailsWithOneLineAndLeavesNoOutput)
{
    ScratchFolder inputs;
    const auto empty = inputs / "empty.wav";
    std::ofstream(empty).close();
    const auto text = inputs / "text.wav";
    std::ofstream(text) << "this is not audio\n";
    const auto fifo = inputs / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto truncated = inputs / "truncated.wav";
    {
        std::ifstream whole(exampleAudio(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), 20000);
    }
    const struct {
        std::string input;
        const char* reason;
    } rows[] = {
        { (inputs / "missing.wav").string(), "No such file or directory" },
        { empty.string(), "empty" },
        { text.string(), "not an audio file" },
        { truncated.string(), "truncated" },
        { inputs.path.string(), "is a directory" },
        { fifo.string(), "cannot read from a pipe: give a file" },
    };
    for (const auto& row : rows) {
        ScratchFolder outputs;
        const ProgramRun run
            = runTavi({ "run", row.input, "--output", (outputs / "out.wav").string() });
        EXPECT_EQ(run.exitStatus, 1) << row.input;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(row.input + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
        EXPECT_TRUE(outputs.entries().empty()) << row.input;
    }
}

TEST(TaviCommand, BadPluginFailsWithOneLine)
{
    ScratchFolder outputs;
    const struct {
        std::string plugin;
        const char* reason;
    } rows[] = {
        { (outputs / "none.so").string(), "No such file or directory" },
        { "/lib/x86_64-linux-gnu/libm.so.6", "no entry function" },
        { testPlugin("NullEntryPlugin"), "refused to load" },
    };
    for (const auto& row : rows) {
        for (const char* command : { "info", "run" }) {
            std::vector<std::string> args = { command, "--plugin", row.plugin };
            if (std::string(command) == "run")
                args.insert(
                    args.end(), { exampleAudio(), "--output", (outputs / "o.wav").string() });
            const ProgramRun run = runTavi(args);
            EXPECT_EQ(run.exitStatus, 1) << command << " " << row.plugin;
            EXPECT_EQ(lineCount(run.err), 1) << run.err;
            EXPECT_NE(run.err.find(row.plugin + ": "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
            EXPECT_TRUE(outputs.entries().empty());
        }
    }
}

TEST(TaviCommand, UsageErrorsExitWithTwo)
{
    ScratchFolder outputs;
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "bogus" },
        { "run" },
        { "run", exampleAudio(), "extra" },
        { "run", exampleAudio(), "--block", "0" },
        { "run", exampleAudio(), "--block", "abc" },
        { "run", exampleAudio(), "--block" },
        { "run", exampleAudio(), "--frobnicate" },
        { "run", exampleAudio(), "--set", "x=1" },
        { "run", exampleAudio(), "--set", "99=1" },
        { "run", exampleAudio(), "--output", (outputs / "out.xyz").string() },
        { "info", "extra" },
    };
    for (const auto& args : cases) {
        const ProgramRun run = runTavi(args);
        std::string joined;
        for (const auto& arg : args)
            joined += arg + " ";
        EXPECT_EQ(run.exitStatus, 2) << joined << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << joined;
    }
    EXPECT_TRUE(outputs.entries().empty());
}

TEST(TaviCommand, EveryCommandHasHelp)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "--help" }, { "info", "--help" }, { "run", "--help" } }) {
        const ProgramRun run = runTavi(args);
        EXPECT_EQ(run.exitStatus, 0) << args[0];
        EXPECT_EQ(run.out.rfind("Usage: tavi", 0), 0u) << run.out;
    }
}

TEST(TaviCommand, VersionIsTheProjectVersion)
{
    const std::string expected = std::string("tavi ") + TAVI_VERSION_STRING + "\n";
    ScratchFolder outputs;
    // Before or among a command's options it answers the version and runs nothing; after
    // "--" it is an input name like any other.
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "--version" }, { "info", "--version" },
            { "convert", exampleAudio(), "-o", (outputs / "out.mid").string(), "--version" },
            { "run", "--block", "0", "--version" } }) {
        const ProgramRun run = runTavi(args);
        EXPECT_EQ(run.exitStatus, 0) << args[0] << "\n" << run.err;
        EXPECT_EQ(run.out, expected) << args[0];
    }
    EXPECT_TRUE(outputs.entries().empty());
    const ProgramRun unknown = runTavi({ "bogus", "--version" });
    EXPECT_EQ(unknown.exitStatus, 2);
    const ProgramRun afterEnd = runTavi({ "run", "--", "--version" });
    EXPECT_EQ(afterEnd.exitStatus, 1) << afterEnd.out;
    EXPECT_EQ(afterEnd.out.find("tavi " TAVI_VERSION_STRING), std::string::npos);
}

} // namespace
