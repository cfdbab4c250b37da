// The relative gate: how far below the frame's loudest amplitude a peak may lie and still
// count, and that the loudest peak always counts, whatever its unmixing left of it.

#include "DetectorFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace tavi::test;

namespace {

// Notes that are on after three frames whose energies are `peaks` and 0 elsewhere, with the
// relative gate r and no absolute gate.
std::vector<int> NotesOn(const std::map<int, float>& peaks, float r)
{
    TRealTimeTS107 d(44100, 45, 84);
    d.SetOption_AutoTune(false);
    d.SetAbsoluteGate(-1000.0f);
    d.SetRelativeGate(r);
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 84; ++i)
            d.Energy[i] = 0.0f;
        for (const auto& [note, energy] : peaks)
            d.Energy[note] = energy;
        d.ProcessFrame();
    }
    std::vector<int> on;
    for (int i = 0; i < 84; ++i)
        if (d.NoteOn[i])
            on.push_back(i);
    return on;
}

TEST(TRealTimeTS107GateTest, ReachesBelowTheLoudestAmplitudeAndAlwaysAdmitsTheLoudestPeak)
{
    // The top octave keeps its whole energy through the unmixing; a note of the lower bank
    // without the harmonics the model expects keeps (1/4)^2 of it.
    const struct {
        std::map<int, float> peaks;
        float r;
        std::vector<int> on;
    } cases[] = {
        { { { 74, 1.0f }, { 78, 0.6f * 0.6f } }, 0.5f, { 74, 78 } }, // 0.6 of the loudest
        { { { 74, 1.0f }, { 78, 0.4f * 0.4f } }, 0.5f, { 74 } }, // 0.4: below the reach
        { { { 74, 1.0f }, { 78, 0.15f * 0.15f } }, 0.13f, { 74, 78 } },
        { { { 74, 1.0f }, { 78, 0.1f * 0.1f } }, 0.13f, { 74 } },
        { { { 74, 1.0f }, { 78, 1.0f } }, 1.0f, { 74, 78 } }, // as loud as the loudest
        // A lone pure tone: its intensity lies far below its own amplitude squared.
        { { { 30, 1.0f } }, 0.13f, { 30 } },
        { { { 30, 1.0f } }, 0.5f, { 30 } },
        { { { 30, 1.0f } }, 1.0f, { 30 } },
        // Beside a note that keeps its energy, the pure tone is measured from the loudest
        // amplitude again.
        { { { 30, 1.0f }, { 74, 1.0f } }, 0.5f, { 74 } },
        { { { 30, 1.0f }, { 74, 1.0f } }, 0.2f, { 30, 74 } },
        // Beside a louder sound that is no peak (two equal neighbours), a peak keeping less
        // than half a pure tone's share of its energy is measured from it as before; one
        // keeping more is the loudest note.
        { { { 40, 1.0f }, { 41, 1.0f }, { 74, 0.02f } }, 0.13f, { 74 } },
        { { { 40, 1.0f }, { 41, 1.0f }, { 74, 0.02f } }, 0.5f, {} },
        { { { 40, 1.0f }, { 41, 1.0f }, { 74, 0.04f } }, 0.5f, { 74 } },
    };
    for (const auto& c : cases) {
        std::string peaks;
        for (const auto& [note, energy] : c.peaks)
            peaks += std::to_string(note) + "=" + std::to_string(energy) + " ";
        EXPECT_EQ(NotesOn(c.peaks, c.r), c.on) << peaks << "r " << c.r;
    }
}

// Up to a gate of sqrt(1/32) the threshold is the loudest energy times r^2 whatever the peaks,
// so the effect's default (0.13) decides every frame as it always did; above it a faint peak
// beside a louder sound meets half a pure tone's share of that sound's energy.
TEST(TRealTimeTS107GateTest, ThresholdIsTheLoudestEnergyTimesRSquaredUpToTheDefaultAndBeyond)
{
    const struct {
        float r, threshold;
    } cases[] = { { 0.13f, 0.13f * 0.13f }, { 0.17f, 0.17f * 0.17f }, { 0.2f, 1.0f / 32 },
        { 0.5f, 1.0f / 32 } };
    for (const auto& c : cases) {
        TRealTimeTS107 d(44100, 45, 84);
        d.SetOption_AutoTune(false);
        d.SetAbsoluteGate(-1000.0f);
        d.SetRelativeGate(c.r);
        for (int i = 0; i < 84; ++i)
            d.Energy[i] = 0.0f;
        d.Energy[40] = d.Energy[41] = 1.0f; // the loudest sound, no peak
        d.Energy[74] = 0.001f; // a faint peak: without it 0.2 and 0.5 would meet r^2
        d.ProcessFrame();
        EXPECT_NEAR(d.FrameThreshold, c.threshold, c.threshold * 1e-5f) << c.r;
    }
}

} // namespace
