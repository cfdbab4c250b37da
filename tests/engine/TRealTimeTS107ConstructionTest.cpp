// The detector as built: constants derived from the sample rate, the resonator design and
// the harmonic model, against figures worked out by hand for 44,100 and 48,000 Hz.

#include "engine/TRealTimeTS107.h"
#include "tests/engine/DetectorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct RateCase {
    int requested;
    int sampleRate;
    int frameLength;
    int decimation;
};

class RateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateTest, FrameAndBlockFollowTheRate)
{
    const RateCase c = GetParam();
    TRealTimeTS107 d(c.requested, 45, 84);
    EXPECT_EQ(d.SampleRate, c.sampleRate);
    EXPECT_EQ(d.FrameLength, c.frameLength);
    EXPECT_EQ(d.Decimation, c.decimation);
    EXPECT_EQ(d.ActiveKoefs().Decimation, c.decimation);
    EXPECT_EQ(d.NotesCount, 84);
    EXPECT_EQ(d.A440Index, 45);
    EXPECT_EQ(d.NoteStates, d.NoteOn.Data());
    EXPECT_EQ(d.NoteIntensities, d.Intensity.Data());
    EXPECT_EQ(d.FrameHandler, nullptr);
    EXPECT_DOUBLE_EQ(d.Omega440, 2764.601535159024 / c.sampleRate);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTest,
                         ::testing::Values(RateCase{44100, 44100, 441, 11},
                                           RateCase{48000, 48000, 480, 12},
                                           RateCase{96000, 96000, 960, 24},
                                           RateCase{7999, 7999, 79, 1},
                                           RateCase{4000, 4000, 40, 1},
                                           // Below 4,000 Hz a block would be empty.
                                           RateCase{3999, 4000, 40, 1},
                                           RateCase{0, 4000, 40, 1},
                                           RateCase{-44100, 4000, 40, 1}));

TEST(TRealTimeTS107ConstructionTest, BankHasAtLeast49Notes)
{
    EXPECT_EQ(TRealTimeTS107(44100, 45, 10).NotesCount, 49);
    EXPECT_EQ(TRealTimeTS107(44100, 45, 49).NotesCount, 49);
    EXPECT_EQ(TRealTimeTS107(44100, 45, 84).NotesCount, 84);
}

// Whatever the arguments, building and running the detector stays defined behaviour (the
// sanitizer builds check): no overflow in the note arithmetic, no float-to-integer
// conversion out of range.
TEST(TRealTimeTS107ConstructionTest, ExtremeArgumentsStayDefined)
{
    const struct {
        int rate, a440, notes;
    } cases[] = {{44100, std::numeric_limits<int>::min(), 84},
                 {44100, std::numeric_limits<int>::max(), 84},
                 {8000, 45, 300},
                 {std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::min()}};
    std::vector<std::int16_t> loud(2000);
    for (std::size_t n = 0; n < loud.size(); ++n)
        loud[n] = n % 3 ? 32767 : -32768;
    for (const auto& c : cases) {
        TRealTimeTS107 d(c.rate, c.a440, c.notes);
        d.OnDataReceived(loud.data(), loud.size() * 2);
        EXPECT_GE(d.NotesCount, 49);
        EXPECT_GT(d.FrameLength, 0);
    }
}

TEST(TRealTimeTS107ConstructionTest, LeaksAndNormsAt44100)
{
    TRealTimeTS107 d(44100, 45, 84);
    EXPECT_NEAR(d.EnergyLeak, 0.9756637f, 1e-7f);
    EXPECT_NEAR(d.TuneLeak, 0.9523810f, 1e-7f);
    EXPECT_NEAR(d.TuneNorm, 21.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(d.InputNorm, std::sqrt(1.0 - static_cast<double>(d.EnergyLeak)) / 16383.0);
    EXPECT_FLOAT_EQ(d.DipKoef, 441.0f * (441.0f * 0.00013911663f) *
                                   static_cast<float>(2764.601535159024 / 44100));
    EXPECT_EQ(d.TuneCenter, d.TuneNorm);
    EXPECT_EQ(d.TuneLeft, d.TuneNorm * 0.5f * d.SharpKoef.load());
    EXPECT_EQ(d.TuneRight, d.TuneLeft);
    EXPECT_EQ(d.AbsGate.load(), 0.0f);
    EXPECT_EQ(d.AbsGateAmp.load(), 0.0f);
    EXPECT_FLOAT_EQ(d.RelGate2.load(), 0.04f);
    EXPECT_TRUE(d.AutoTune.load());
    EXPECT_FALSE(d.Equalizer.load());
    EXPECT_FALSE(d.Monophonic.load());
}

TEST(TRealTimeTS107ConstructionTest, ResonatorOfNote45At44100)
{
    TRealTimeTS107 d(44100, 45, 84);
    const TResonatorKoefs& k = d.ActiveKoefs();
    EXPECT_NEAR(d.Omega440, 0.0626894, 1e-7);
    EXPECT_EQ(static_cast<std::int32_t>(k.ReScale[45]), 6427);
    const std::int32_t cos[] = {6407, 6361, 6290};
    const std::int32_t sin[] = {1244, 2480, 3703};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(k.CosCoef[45][n], cos[n]) << n;
        EXPECT_EQ(k.SinCoef[45][n], sin[n]) << n;
    }
    EXPECT_EQ(k.CosCoef[45][9], 5136);
    EXPECT_EQ(k.SinCoef[45][9], 11515);
    EXPECT_NEAR(k.StepXX[45], 0.74768f, 1e-5f);
    EXPECT_NEAR(k.StepXY[45], -0.62967f, 1e-5f);
    EXPECT_NEAR(k.StepYX[45], 0.62733f, 1e-5f);
    EXPECT_NEAR(k.StepYY[45], 0.77277f, 1e-5f);
    EXPECT_EQ(k.DipThreshold[45], static_cast<float>(d.Omega440) * d.DipKoef);
    EXPECT_NEAR(d.SharpKoef.load(), 0.869609f, 1e-6f);
}

// The vectorised layout holds the same weights as the per-note tables, row j being the
// block's j-th sample; padded notes weigh nothing.
TEST(TRealTimeTS107ConstructionTest, RowsMirrorThePerNoteTables)
{
    for (int rate : {44100, 48000, 8000}) {
        TRealTimeTS107 d(rate, 45, 84);
        const TResonatorKoefs& k = d.ActiveKoefs();
        const int tail = k.Decimation - 1;
        for (int j = 0; j < tail; ++j)
            for (int i = 0; i < k.PaddedCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(j) * k.PaddedCount + i;
                const auto expectCos = i < 84 ? k.CosCoef[i][tail - 1 - j] : 0;
                const auto expectSin = i < 84 ? k.SinCoef[i][tail - 1 - j] : 0;
                ASSERT_EQ(static_cast<std::int32_t>(k.CosRows[at]), expectCos) << rate;
                ASSERT_EQ(static_cast<std::int32_t>(k.SinRows[at]), expectSin) << rate;
            }
    }
}

TEST(TRealTimeTS107ConstructionTest, SingleSampleBlocksHaveNoImaginaryInput)
{
    TRealTimeTS107 d(6000, 45, 84);
    const TResonatorKoefs& k = d.ActiveKoefs();
    ASSERT_EQ(k.Decimation, 1);
    for (int i = 0; i < 84; ++i) {
        EXPECT_EQ(k.InImX[i], 0.0f);
        EXPECT_EQ(k.InImY[i], 0.0f);
        EXPECT_GT(static_cast<std::int32_t>(k.ReScale[i]), 0);
        EXPECT_TRUE(std::isfinite(k.StepXX[i]) && std::isfinite(k.InReX[i]));
    }
}

// A deviation of one semitone gives every note the resonator of the note above.
TEST(TRealTimeTS107ConstructionTest, DeviationOfOneRetunesBySemitone)
{
    TRealTimeTS107 plain(44100, 45, 84), raised(44100, 45, 84);
    raised.SetFrequencyDeviation(1.0f);
    raised.ProcessSample(0); // takes the new set at the start of the block
    const TResonatorKoefs& a = plain.ActiveKoefs();
    const TResonatorKoefs& b = raised.ActiveKoefs();
    EXPECT_EQ(b.Deviation, 1.0f);
    for (int i = 0; i + 1 < 84; ++i) {
        EXPECT_EQ(b.StepXX[i], a.StepXX[i + 1]) << i;
        EXPECT_EQ(b.InReY[i], a.InReY[i + 1]) << i;
        EXPECT_EQ(b.ReScale[i], a.ReScale[i + 1]) << i;
        EXPECT_EQ(std::memcmp(b.CosCoef[i].Data(), a.CosCoef[i + 1].Data(), 10 * 4), 0) << i;
        EXPECT_EQ(std::memcmp(b.SinCoef[i].Data(), a.SinCoef[i + 1].Data(), 10 * 4), 0) << i;
    }
}

TEST(TRealTimeTS107ConstructionTest, DefaultHarmonicModel)
{
    TRealTimeTS107 d(44100, 45, 84);
    const THarmonicWeights& w = d.HarmonicWeights;
    const double q2 = 0.5625, q3 = 0.25, q4 = 0.0625;
    const double T4 = 1 + q2 * q2 + q3 * q3 + q4 * q4, T3 = 1 + q2 * q2 + q3 * q3,
                 T2 = 1 + q2 * q2;
    const struct {
        float actual;
        double expected;
    } cases[] = {
        {w.Slope2, 0.25}, {w.Slope3, 0.5}, {w.Slope4, 0.75},
        {w.R4_0, 1 / T4}, {w.R4_12, q2 / T4}, {w.R4_19, q3 / T4}, {w.R4_24, q4 / T4},
        {w.N4_12, q2 * (1 + q4) / T4}, {w.N4_19, q3 / T4}, {w.N4_24, q4 / T4},
        {w.N4_7, q2 * q3 / T4}, {w.N4_5, q3 * q4 / T4},
        {w.R3_0, 1 / T3}, {w.R3_12, q2 / T3}, {w.R3_19, q3 / T3},
        {w.N3_up12, q2 / T3}, {w.N3_down12, q2 * (1 + q4) / T3}, {w.N3_19, q3 / T3},
        {w.N3_24, q4 / T3}, {w.N3_7, q2 * q3 / T3}, {w.N3_5, q3 * q4 / T3},
        {w.R2_0, 1 / T2}, {w.R2_12, q2 / T2}, {w.N2_up12, q2 / T2},
        {w.N2_down12, q2 * (1 + q4) / T2}, {w.N2_19, q3 / T2}, {w.N2_24, q4 / T2},
        {w.N2_7, q2 * q3 / T2}, {w.N1_12, q2}, {w.N1_19, q3}, {w.N1_24, q4},
    };
    int index = 0;
    for (const auto& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-6) << "weight " << index++;
}

TEST(TRealTimeTS107ConstructionTest, HarmonicModelGuardsItsArguments)
{
    TRealTimeTS107 d(44100, 45, 84);
    d.SetHarmonicsModel(0, 1, 0, 0); // a fundamental of 0 divides by 1
    EXPECT_EQ(d.HarmonicWeights.Slope2, 0.0f);
    EXPECT_EQ(d.HarmonicWeights.N1_12, 1.0f);
    d.SetHarmonicsModel(1000, -750, 500, -1); // negative harmonics count as 0
    EXPECT_EQ(d.HarmonicWeights.Slope2, 1.0f);
    EXPECT_EQ(d.HarmonicWeights.N1_12, 0.0f);
    EXPECT_EQ(d.HarmonicWeights.Slope4, 1.0f);
    EXPECT_FLOAT_EQ(d.HarmonicWeights.N1_19, 0.25f);
}

TEST(TRealTimeTS107ConstructionTest, Latencies)
{
    TRealTimeTS107 d44(44100, 45, 84), d48(48000, 45, 84);
    EXPECT_FLOAT_EQ(d44.GetGeneralLatencyMlsc(), 40.0f);
    EXPECT_FLOAT_EQ(d48.GetGeneralLatencyMlsc(), 40.0f);
    EXPECT_EQ(d44.GetLatencyMlscForNote(83), d44.GetGeneralLatencyMlsc());
    EXPECT_NEAR(d44.GetLatencyMlscForNote(0), 55.12f + 40.0f, 0.01f);
    EXPECT_GT(d44.GetLatencyMlscForNote(10), d44.GetLatencyMlscForNote(11));
    // Narrower resonators answer later.
    d44.SetSelectivity(0.01f);
    EXPECT_NEAR(d44.GetLatencyMlscForNote(0), 2 * 55.12f + 40.0f, 0.02f);
}

} // namespace

namespace {

// A detector rebuilt for another rate hears exactly what one built for that rate hears, with
// the settings it had before (selectivity, deviation, gates, equalizer), and forgets the old
// sound.
TEST(TRealTimeTS107ConstructionTest, RebuiltForANewRateMatchesOneBuiltForIt)
{
    for (const auto& [from, to] :
        { std::pair { 44100, 48000 }, std::pair { 96000, 44100 }, std::pair { 48000, 22050 } }) {
        TRealTimeTS107 rebuilt(from, 45, 84);
        TRealTimeTS107 fresh(to, 45, 84);
        for (TRealTimeTS107* d : { &rebuilt, &fresh }) {
            tavi::test::ConfigureAsEffect(*d);
            d->SetSelectivityAndFrequencyDeviation(0.03f, 0.2f);
            d->SetEqualizerKoeficient(45, 0.5f);
        }
        tavi::test::Feed(rebuilt, tavi::test::Tone(from, 330.0, { 8000.0 }, from / 5));
        rebuilt.SetSampleRate(to);
        EXPECT_EQ(rebuilt.SampleRate, to);
        EXPECT_EQ(rebuilt.FrameLength, fresh.FrameLength);
        EXPECT_EQ(rebuilt.Decimation, fresh.Decimation);
        EXPECT_EQ(rebuilt.ActiveKoefs().Decimation, fresh.Decimation);
        EXPECT_FLOAT_EQ(rebuilt.GetLatencyMlscForNote(10), fresh.GetLatencyMlscForNote(10));

        tavi::test::TFrameLog logs[2];
        logs[0].Init(&rebuilt);
        logs[1].Init(&fresh);
        rebuilt.FrameHandler = &logs[0];
        fresh.FrameHandler = &logs[1];
        const auto tone = tavi::test::Tone(to, 440.0, { 9000.0, 3000.0 }, to / 2);
        tavi::test::Feed(rebuilt, tone);
        tavi::test::Feed(fresh, tone);
        ASSERT_EQ(logs[0].States.size(), logs[1].States.size()) << from << " -> " << to;
        EXPECT_EQ(logs[0].States, logs[1].States) << from << " -> " << to;
        EXPECT_EQ(logs[0].Intensities, logs[1].Intensities) << from << " -> " << to;
        EXPECT_GT(logs[0].FirstFrameOn(45), 0);
    }
}

} // namespace
