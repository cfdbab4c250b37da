// tavi convert with our own plug-in on synthesized material.

#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tavi::test;

// A scale of pure tones through our own plug-in: the file holds the scale's keys in order,
// each starting within 50 ms of its tone.
TEST(ConvertCommand, SineScaleComesBackAsItsKeysWithOnsetsWithin50ms)
{
    ScratchFolder folder;
    const std::string input = (folder / "scale.wav").string();
    const std::string output = (folder / "scale.mid").string();
    const int keys[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
    constexpr int kRate = 44100;
    constexpr double kTone = 0.35, kGap = 0.15, kLead = 0.25;
    std::vector<float> audio(static_cast<std::size_t>(kRate * (kLead + 8 * (kTone + kGap))), 0.0f);
    for (int n = 0; n < 8; ++n) {
        const double hz = 440.0 * std::pow(2.0, (keys[n] - 69) / 12.0);
        const auto start = static_cast<std::size_t>(kRate * (kLead + n * (kTone + kGap)));
        for (std::size_t i = 0; i < static_cast<std::size_t>(kRate * kTone); ++i)
            audio[start + i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * i / kRate));
    }
    writeFloatWav(input, audio, 1, kRate);
    const ProgramRun run = runTavi({ "convert", input, "-o", output, "--velocity", "90" });
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const std::vector<ReadNote> notes = readMidiWithMido(output);
    ASSERT_EQ(notes.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(notes[n].key, keys[n]) << n;
        EXPECT_NEAR(notes[n].onset, kLead + n * (kTone + kGap), 0.050) << n;
    }
}

} // namespace
