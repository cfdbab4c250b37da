// The tuning controls: the values they store, when they take effect, and that arguments
// which would break the detector are ignored.

#include "DetectorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tavi::test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(TRealTimeTS107SettingsTest, AbsoluteGateIsAPowerRatio)
{
    TRealTimeTS107 d(44100, 45, 84);
    // The gate is stored in two forms: AbsGate as the power ratio 10^(dB/10) and AbsGateAmp as the
    // amplitude 10^(dB/20), so -40 dB gives 1e-4 and 1e-2.
    d.SetAbsoluteGate(0.0f);
    EXPECT_EQ(d.AbsGate.load(), 1.0f);
    EXPECT_EQ(d.AbsGateAmp.load(), 1.0f);
    d.SetAbsoluteGate(-40.0f);
    EXPECT_NEAR(d.AbsGate.load(), 1e-4f, 1e-8f);
    EXPECT_NEAR(d.AbsGateAmp.load(), 1e-2f, 1e-6f);
    d.SetAbsoluteGate(-35.0f);
    EXPECT_NEAR(d.AbsGate.load(), std::pow(10.0f, -3.5f), 1e-7f);
    // -1000 dB would be 10^-100, far below the smallest float, so both values come out exactly
    // zero and no absolute gate remains.
    d.SetAbsoluteGate(-1000.0f);
    EXPECT_EQ(d.AbsGate.load(), 0.0f);
    EXPECT_EQ(d.AbsGateAmp.load(), 0.0f);
}

TEST(TRealTimeTS107SettingsTest, RelativeGateIsStoredSquared)
{
    TRealTimeTS107 d(44100, 45, 84);
    for (float r : {0.0f, 0.13f, 1.0f}) {
        d.SetRelativeGate(r);
        // The comparison is exact, so the setter must store the float product r * r itself.
        EXPECT_EQ(d.RelGate2.load(), r * r);
    }
}

TEST(TRealTimeTS107SettingsTest, SharpnessFactor)
{
    TRealTimeTS107 d(44100, 45, 84);
    // The constructor's defaults are selectivity 0.02 and sharpness 0.5.
    EXPECT_NEAR(d.SharpKoef.load(), 0.869609f, 1e-6f); // selectivity 0.02, sharpness 0.5
    d.SetSharpness(1.0f);
    EXPECT_FLOAT_EQ(d.SharpKoef.load(), 2.0f); // b = 1: a peak beats half its neighbours
    // Traced for sharpness 0 at selectivity 0.02: 0.059463 / 0.02 = 2.973, squared plus one is
    // 9.840, its root is 3.137, so q is 0.3188 and q * 2q is about 0.203.
    const float q = 1.0f / std::sqrt((0.059463f / 0.02f) * (0.059463f / 0.02f) + 1.0f);
    d.SetSharpness(0.0f);
    EXPECT_FLOAT_EQ(d.SharpKoef.load(), q * (q + q));
    EXPECT_EQ(d.Sharpness.load(), 0.0f);
}

// New coefficients are designed aside and taken at the start of the next block.
TEST(TRealTimeTS107SettingsTest, SelectivityTakesEffectAtTheNextBlock)
{
    TRealTimeTS107 d(44100, 45, 84), reference(44100, 45, 84);
    // The reference designs 0.03 directly and takes it with its first sample, giving the bank that
    // d must reach.
    reference.FindKoefSet(0.03f, 0.0f);
    reference.ProcessSample(0);
    // This sample opens a block under the constructor's set, so the request made after it has to
    // wait for that block to end.
    d.ProcessSample(0); // inside a block: the set in force stays
    d.SetSelectivity(0.03f);
    EXPECT_EQ(d.Selectivity.load(), 0.03f);
    // Ten more samples still run on 0.02, so the block is eleven samples long; the twelfth sample
    // starts the next block and takes 0.03.
    for (int n = 1; n < 11; ++n) {
        EXPECT_EQ(d.ActiveKoefs().Selectivity, 0.02f) << n;
        d.ProcessSample(0);
    }
    d.ProcessSample(0);
    EXPECT_EQ(d.ActiveKoefs().Selectivity, 0.03f);
    const TResonatorKoefs& a = d.ActiveKoefs();
    const TResonatorKoefs& b = reference.ActiveKoefs();
    for (int i = 0; i < 84; ++i) {
        EXPECT_EQ(a.StepXX[i], b.StepXX[i]);
        // 40 bytes are ten floats of each note's cosine table.
        EXPECT_EQ(std::memcmp(a.CosCoef[i].Data(), b.CosCoef[i].Data(), 40), 0);
    }
}

TEST(TRealTimeTS107SettingsTest, AutoTuneRestartsItsSumsOnlyWhenSwitchedOn)
{
    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    d.SetOption_AutoTune(true);
    // Ten frames of a 450 Hz tone move the tuning centre away from its starting value.
    Feed(d, Tone(44100, 450, {30000}, 441 * 10));
    const float center = d.TuneCenter;
    ASSERT_NE(center, d.TuneNorm);
    // A frame without peaks leaves the sums as they are, unless a restart was asked for.
    auto quietFrame = [&] {
        // Zero energy gives no peaks, so this frame can change the sums only through a requested
        // restart.
        for (int i = 0; i < 84; ++i)
            d.Energy[i] = 0.0f;
        d.ProcessFrame();
    };
    d.SetOption_AutoTune(true);
    quietFrame();
    EXPECT_EQ(d.TuneCenter, center);
    d.SetOption_AutoTune(false);
    quietFrame();
    EXPECT_EQ(d.TuneCenter, center); // switching off keeps the sums
    // Only a switch from off to on restarts: the centre goes back to TuneNorm and both sides to
    // half of it scaled by SharpKoef.
    d.SetOption_AutoTune(true);
    quietFrame();
    EXPECT_EQ(d.TuneCenter, d.TuneNorm);
    EXPECT_EQ(d.TuneLeft, d.TuneNorm * 0.5f * d.SharpKoef.load());
    EXPECT_EQ(d.TuneRight, d.TuneLeft);
}

TEST(TRealTimeTS107SettingsTest, MonophonicOnClearsTheEnergyHistoryEveryTime)
{
    TRealTimeTS107 cleared(44100, 45, 84), kept(44100, 45, 84);
    const auto tone = Tone(44100, 440, {30000}, 441 * 6);
    for (auto* d : {&cleared, &kept}) {
        ConfigureAsEffect(*d);
        d->SetOption_Monophonic(true);
        // Five frames of tone with monophonic mode on leave energy in both history slots.
        Feed(*d, std::vector<std::int16_t>(tone.begin(), tone.begin() + 441 * 5));
    }
    ASSERT_GT(kept.MonoHist1[45], 0.0f);
    cleared.SetOption_Monophonic(true); // already on: clears again
    for (auto* d : {&cleared, &kept})
        Feed(*d, std::vector<std::int16_t>(tone.begin() + 441 * 5, tone.end()));
    // After the sixth frame of 441 samples, the cleared detector's older slot is still empty and
    // its newer slot holds only that frame's energy, so the histories shift by one slot per frame.
    EXPECT_EQ(cleared.MonoHist2[45], 0.0f);
    EXPECT_GT(kept.MonoHist2[45], 0.0f);
    EXPECT_EQ(cleared.MonoHist1[45], cleared.Energy[45]);
}

TEST(TRealTimeTS107SettingsTest, EqualizerCoefficientAndItsSquare)
{
    TRealTimeTS107 d(44100, 45, 84);
    EXPECT_EQ(d.EqKoef[10].load(), 1.0f);
    d.SetEqualizerKoeficient(10, 0.5f);
    EXPECT_EQ(d.EqKoef[10].load(), 0.5f);
    EXPECT_EQ(d.EqKoef2[10].load(), 0.25f);
}

// Arguments that would make coefficients meaningless, or reach outside the bank, are
// ignored and leave every setting as it was.
TEST(TRealTimeTS107SettingsTest, UnusableArgumentsAreIgnored)
{
    // The gates are first moved off their defaults, so that a bad call resetting them would show.
    TRealTimeTS107 d(44100, 45, 84);
    d.SetAbsoluteGate(-35.0f);
    d.SetRelativeGate(0.13f);
    const float absGate = d.AbsGate.load(), relGate = d.RelGate2.load();
    const float sharp = d.SharpKoef.load();
    for (float bad : {kNaN, kInf, -kInf}) {
        d.SetAbsoluteGate(bad);
        d.SetRelativeGate(bad);
        d.SetSharpness(bad);
        d.SetEqualizerKoeficient(3, bad);
    }
    // 0, a negative value, 1.5 and non-finite values are refused, while 1e-6 and 1.0 are accepted
    // in the next test, so selectivity must lie in (0, 1].
    for (float s : {0.0f, -0.02f, 1.5f, kNaN, kInf}) {
        d.SetSelectivity(s);
        d.SetSelectivityAndFrequencyDeviation(s, 0.0f);
        d.FindKoefSet(s, 0.0f);
        d.FindSharpness(s, 0.5f);
    }
    // 101 and -1000 are refused, while 100 and -100 are accepted in the next test.
    for (float dev : {kNaN, kInf, -kInf, 101.0f, -1000.0f}) {
        d.SetFrequencyDeviation(dev);
        d.SetSelectivityAndFrequencyDeviation(0.03f, dev);
    }
    // -1 and 84 both lie outside the 84-note bank.
    d.SetEqualizerKoeficient(-1, 0.5f);
    d.SetEqualizerKoeficient(84, 0.5f);
    // One sample lets the detector take any pending coefficient set, so a request that slipped
    // through would show in ActiveKoefs.
    d.ProcessSample(0);
    EXPECT_EQ(d.AbsGate.load(), absGate);
    EXPECT_EQ(d.RelGate2.load(), relGate);
    EXPECT_EQ(d.SharpKoef.load(), sharp);
    EXPECT_EQ(d.Selectivity.load(), 0.02f);
    EXPECT_EQ(d.Deviation.load(), 0.0f);
    EXPECT_EQ(d.ActiveKoefs().Selectivity, 0.02f);
    EXPECT_EQ(d.ActiveKoefs().Deviation, 0.0f);
    EXPECT_EQ(d.EqKoef[3].load(), 1.0f);
}

// The bank is designed sound at the edges of what is accepted.
TEST(TRealTimeTS107SettingsTest, ExtremeAcceptedSettingsGiveFiniteCoefficients)
{
    // These are the smallest and largest accepted selectivities and the two deviation extremes.
    const struct {
        float s, dev;
    } cases[] = {{1.0f, 0.0f}, {1e-6f, 0.0f}, {0.02f, 100.0f}, {0.02f, -100.0f}};
    for (const auto& c : cases) {
        TRealTimeTS107 d(44100, 45, 84);
        d.SetSelectivityAndFrequencyDeviation(c.s, c.dev);
        // Three frames of loud noise run the bank under the new set and produce intensities to
        // check.
        Feed(d, Noise(441 * 3, 30000, 7));
        const TResonatorKoefs& k = d.ActiveKoefs();
        ASSERT_EQ(k.Selectivity, c.s);
        for (int i = 0; i < 84; ++i) {
            EXPECT_TRUE(std::isfinite(k.StepXX[i]) && std::isfinite(k.StepXY[i]) &&
                        std::isfinite(k.InReX[i]) && std::isfinite(k.InImY[i]))
                << c.s << " " << c.dev << " note " << i;
            EXPECT_TRUE(std::isfinite(d.Intensity[i]) && d.Intensity[i] >= 0.0f);
        }
    }
}

} // namespace
