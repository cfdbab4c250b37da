// The clean-up of tavi convert with our own plug-in, on tones rich in harmonics: the notes
// played come back without the ghosts the plug-in hears on their harmonics, with velocities
// that follow the audio; --raw keeps the plug-in's own notes.

#include "host/ConvertCleanup.h"
#include "host/HostError.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sndfile.h>
#include <sstream>

namespace {

using namespace tavi::test;

struct CsvNote {
    double onset;
    int key;
    int velocity;
};

std::vector<CsvNote> parseCsv(const std::string& text)
{
    std::vector<CsvNote> notes;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        CsvNote n {};
        double offset = 0;
        char comma = 0;
        std::istringstream row(line);
        row >> n.onset >> comma >> offset >> comma >> n.key >> comma >> n.velocity;
        notes.push_back(n);
    }
    return notes;
}

// Three tones with eight harmonics each (amplitude 1/h): loud C3, a G3 12 dB softer, loud C4.
constexpr int kRate = 44100;
constexpr int kKeys[] = { 48, 55, 60 };
constexpr double kAmplitudes[] = { 0.25, 0.0625, 0.25 };
constexpr double kTone = 0.6, kGap = 0.3, kLead = 0.3;

std::string writeTones(const ScratchFolder& folder)
{
    const std::string path = (folder / "tones.wav").string();
    std::vector<float> audio(static_cast<std::size_t>(kRate * (kLead + 3 * (kTone + kGap))), 0.0f);
    for (int n = 0; n < 3; ++n) {
        const double hz = 440.0 * std::pow(2.0, (kKeys[n] - 69) / 12.0);
        const auto start = static_cast<std::size_t>(kRate * (kLead + n * (kTone + kGap)));
        for (std::size_t i = 0; i < static_cast<std::size_t>(kRate * kTone); ++i) {
            double v = 0;
            for (int h = 1; h <= 8; ++h)
                v += std::sin(2 * M_PI * hz * h * i / kRate) / h;
            audio[start + i] = static_cast<float>(kAmplitudes[n] * v);
        }
    }
    writeFloatWav(path, audio, 1, kRate);
    return path;
}

TEST(ConvertCleanup, KeepsThePlayedNotesWithoutTheirHarmonicGhosts)
{
    ScratchFolder folder;
    const std::string input = writeTones(folder);
    const ProgramRun raw = runTavi({ "convert", input, "--csv", "--raw" });
    ASSERT_EQ(raw.exitStatus, 0) << raw.err;
    const ProgramRun clean = runTavi({ "convert", input, "--csv" });
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;

    const std::vector<CsvNote> rawNotes = parseCsv(raw.out);
    const std::vector<CsvNote> notes = parseCsv(clean.out);
    EXPECT_GT(rawNotes.size(), 3u) << raw.out;
    ASSERT_EQ(notes.size(), 3u) << clean.out;
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(notes[n].key, kKeys[n]) << clean.out;
        EXPECT_NEAR(notes[n].onset, kLead + n * (kTone + kGap), 0.050) << clean.out;
    }
    // --raw: every note has the plug-in's velocity.
    for (const CsvNote& n : rawNotes)
        EXPECT_EQ(n.velocity, 100);
    // The loudest note gets 127, the softer G lower.
    EXPECT_EQ(std::max({ notes[0].velocity, notes[1].velocity, notes[2].velocity }), 127);
    EXPECT_LT(notes[1].velocity, std::min(notes[0].velocity, notes[2].velocity) - 10);
}

TEST(ConvertCleanup, VelocityOptions)
{
    ScratchFolder folder;
    const std::string input = writeTones(folder);
    const struct {
        std::vector<std::string> options;
        int loudest;
        bool allEqual;
    } cases[] = {
        { { "--velocity", "90" }, 90, true },
        { { "--max-velocity", "100" }, 100, false },
        { { "--raw", "--velocity", "64" }, 64, true },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { "convert", input, "--csv" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = runTavi(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const std::vector<CsvNote> notes = parseCsv(run.out);
        ASSERT_FALSE(notes.empty());
        int loudest = 0, softest = 127;
        for (const CsvNote& n : notes) {
            loudest = std::max(loudest, n.velocity);
            softest = std::min(softest, n.velocity);
        }
        EXPECT_EQ(loudest, c.loudest) << c.options[0];
        EXPECT_EQ(softest == loudest, c.allEqual) << c.options[0];
    }
}

TEST(ConvertCleanup, RulesSwitchOffAndBadValuesAreUsageErrors)
{
    ScratchFolder folder;
    const std::string input = writeTones(folder);
    const std::string output = (folder / "out.mid").string();
    // Every rule off (and no normalizing) leaves the plug-in's notes, in number.
    const ProgramRun raw = runTavi({ "convert", input, "--csv", "--raw" });
    const ProgramRun off = runTavi({ "convert", input, "--csv", "--reattack", "off", "--restrike",
        "off", "--min-length", "off", "--ghosts", "off", "--early-ghosts", "off", "--strike", "off",
        "--onset-correction", "off", "--early-start", "off", "--normalize", "off" });
    ASSERT_EQ(off.exitStatus, 0) << off.err;
    EXPECT_EQ(parseCsv(off.out).size(), parseCsv(raw.out).size());

    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        { { "--min-length", "60abc" }, "--min-length needs a number" },
        { { "--min-length", "-5" }, "--min-length needs a number" },
        { { "--ghosts", "loud" }, "--ghosts needs a number" },
        { { "--reattack", "nan" }, "--reattack needs a number" },
        { { "--restrike", "0.1" }, "--restrike needs a number" },
        { { "--early-ghosts", "-6" }, "--early-ghosts needs a number" },
        { { "--strike", "14dB" }, "--strike needs a number" },
        { { "--early-start", "0" }, "--early-start needs a number" },
        { { "--onset-correction", "1e9" }, "--onset-correction needs a number" },
        { { "--normalize", "3" }, "--normalize needs a number" },
        { { "--velocity-range", "off" }, "--velocity-range needs a number" },
        { { "--max-velocity", "0" }, "--max-velocity" },
        { { "--raw", "--min-length", "100" }, "--raw has none" },
        { { "--velocity", "90", "--max-velocity", "100" }, "choose one" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { "convert", input, "-o", output };
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = runTavi(args);
        EXPECT_EQ(run.exitStatus, 2) << c.options[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.options[0];
    }
}

void writeWav(const std::string& path, const std::vector<float>& samples, int channels, int subtype,
    bool peakChunk)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, peakChunk ? SF_TRUE : SF_FALSE);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
}

// The gain that brings the loudest sample to -1 dBFS, whether the peak comes from a float
// file's header, from reading floats or from reading 16-bit integers, in any channel.
TEST(ConvertCleanup, NormalizingGainBringsTheLoudestSampleOfAnyChannelToThePeak)
{
    ScratchFolder folder;
    std::vector<float> stereo(2000, 0.01f);
    stereo[777] = -0.25f; // left channel, negative
    const struct {
        const char* what;
        int subtype;
        bool peakChunk;
    } cases[] = { { "float with peak chunk", SF_FORMAT_FLOAT, true },
        { "float without", SF_FORMAT_FLOAT, false }, { "16-bit", SF_FORMAT_PCM_16, false },
        { "24-bit", SF_FORMAT_PCM_24, false } };
    for (const auto& c : cases) {
        const std::string path = (folder / "peak.wav").string();
        writeWav(path, stereo, 2, c.subtype, c.peakChunk);
        EXPECT_NEAR(normalizingGain(path, -1.0), std::pow(10.0, -1.0 / 20) / 0.25, 1e-3) << c.what;
        EXPECT_NEAR(normalizingGain(path, -20.0), 0.1 / 0.25, 1e-4) << c.what;
    }
    const std::string silent = (folder / "silent.wav").string();
    writeWav(silent, std::vector<float>(1000, 0.0f), 1, SF_FORMAT_PCM_16, false);
    EXPECT_EQ(normalizingGain(silent, -1.0), 1.0f);
    // Noise 80 dB down is raised by 40 dB at most.
    const std::string noise = (folder / "noise.wav").string();
    writeWav(noise, std::vector<float>(1000, 1e-4f), 1, SF_FORMAT_FLOAT, false);
    EXPECT_FLOAT_EQ(normalizingGain(noise, -1.0), 100.0f);
    EXPECT_THROW(normalizingGain((folder / "missing.wav").string(), -1.0), HostError);
}

} // namespace
