// The running detector: timing of blocks and frames, the analysis of real tones, and the
// frame decisions (peaks, gates, the three-frame rule, monophonic mode, auto-tune).

#include "DetectorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavi::test;

namespace {

// Counts the frame callbacks and nothing else; Init ignores the detector it is given.
class CountingHandler : public INoteHandler {
public:
    void Init(INoteDetector*) override {}
    void OnFrameProcessed() override { ++Frames; }
    int Frames = 0;
};

TEST(TRealTimeTS107Test, SilenceStaysSilentAndFramesStillCome)
{
    TRealTimeTS107 d(44100, 45, 84);
    CountingHandler handler;
    d.FrameHandler = &handler;
    // At 44100 Hz a frame is 441 samples, so 20 frames of silence still give 20 callbacks while
    // nothing is detected.
    Feed(d, std::vector<std::int16_t>(441 * 20, 0));
    EXPECT_EQ(handler.Frames, 20);
    for (int i = 0; i < 84; ++i) {
        EXPECT_EQ(d.Energy[i], 0.0f);
        EXPECT_FALSE(d.Rising[i]);
        EXPECT_FALSE(d.Peak0[i] || d.Peak1[i] || d.Peak2[i]);
        EXPECT_FALSE(d.NoteOn[i]);
    }
}

TEST(TRealTimeTS107Test, FrameEndsOnItsLastSampleWhateverTheBuffers)
{
    TRealTimeTS107 d(44100, 45, 84);
    CountingHandler handler;
    d.FrameHandler = &handler;
    std::vector<std::int16_t> samples(512, 100);
    // Of the 512 samples, the 441st ends frame one and 71 go into frame two, leaving 370 to count
    // down.
    Feed(d, samples, 512); // the 441st sample runs the frame
    EXPECT_EQ(handler.Frames, 1);
    EXPECT_EQ(d.FrameCountdown, 441 - 71);
    // 369 more samples leave one to go; the frame waits for that sample, not for the end of a
    // buffer.
    Feed(d, std::vector<std::int16_t>(369, 100));
    EXPECT_EQ(handler.Frames, 1);
    d.ProcessSample(100);
    EXPECT_EQ(handler.Frames, 2);
}

TEST(TRealTimeTS107Test, OddByteCountIgnoresTheTrailingByte)
{
    TRealTimeTS107 odd(44100, 45, 84), even(44100, 45, 84);
    const auto samples = Tone(44100, 440, {20000}, 441 * 4);
    for (std::size_t at = 0; at + 2 <= samples.size(); at += 2) {
        // Five bytes hold two whole samples and one stray byte; the two detectors can only stay
        // equal if that byte is dropped and not carried into the next call.
        odd.OnDataReceived(const_cast<std::int16_t*>(&samples[at]), 5);
        even.OnDataReceived(const_cast<std::int16_t*>(&samples[at]), 4);
    }
    EXPECT_EQ(odd.FrameCountdown, even.FrameCountdown);
    for (int i = 0; i < 84; ++i)
        EXPECT_EQ(odd.Energy[i], even.Energy[i]);
}

TEST(TRealTimeTS107Test, ProcessSampleClampsToSixteenBits)
{
    TRealTimeTS107 big(44100, 45, 84), clamped(44100, 45, 84);
    for (int n = 0; n < 441; ++n) {
        // Samples of ±1000000 must act exactly like the 16-bit extremes.
        big.ProcessSample(n % 2 ? 1000000 : -1000000);
        clamped.ProcessSample(n % 2 ? 32767 : -32768);
    }
    for (int i = 0; i < 84; ++i)
        EXPECT_EQ(big.Energy[i], clamped.Energy[i]);
}

TEST(TRealTimeTS107Test, Sine440SettlesOnNote45Alone)
{
    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    TFrameLog log;
    log.Init(&d);
    d.FrameHandler = &log;
    int firstPeak = 0;
    const auto tone = Tone(44100, 440, {30000}, 441 * 60);
    for (int frame = 1; frame <= 60; ++frame) {
        Feed(d, std::vector<std::int16_t>(tone.begin() + (frame - 1) * 441,
                                          tone.begin() + frame * 441));
        // Records the first frame in which note 45 is a peak.
        if (firstPeak == 0 && d.Peak0[45])
            firstPeak = frame;
    }
    EXPECT_NEAR(d.Energy[45], 3.35f, 0.01f);
    EXPECT_NEAR(d.Energy[44], 0.36f, 0.01f);
    EXPECT_NEAR(d.Energy[46], 0.36f, 0.01f);
    // Peaks from frame 3 onward meet the three-frame rule at frame 5.
    EXPECT_EQ(firstPeak, 3);
    EXPECT_EQ(log.FirstFrameOn(45), 5);
    EXPECT_EQ(log.NotesEverOn(), std::vector<int>{45});
}

// The harmonics are peaks of the bank's energy, but the unmixing attributes their energy
// to the fundamental.
TEST(TRealTimeTS107Test, ToneWithHarmonicsTurnsOnItsFundamentalOnly)
{
    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    TFrameLog log;
    log.Init(&d);
    d.FrameHandler = &log;
    Feed(d, Tone(44100, 440, {12000, 9000, 6000, 3000}, 44100));
    EXPECT_EQ(log.NotesEverOn(), std::vector<int>{45});
    // The second, third and fourth harmonics of 440 Hz lie 12, 19 and 24 semitones up, at notes
    // 57, 64 and 69.
    for (int h : {57, 64, 69}) {
        EXPECT_GT(d.Energy[h], d.Energy[h - 1]) << h;
        EXPECT_GE(d.Energy[h], d.Energy[h + 1]) << h;
        // Each harmonic is a local maximum strong enough to pass the sharpness test, yet its
        // intensity is zero.
        EXPECT_GT(d.Energy[h] * d.SharpKoef.load(), d.Energy[h - 1] + d.Energy[h + 1]) << h;
        EXPECT_EQ(d.Intensity[h], 0.0f) << h;
        EXPECT_FALSE(d.Peak0[h]) << h; // removed by the gate
    }
}

TEST(TRealTimeTS107Test, ResetForgetsTheSoundButKeepsSettings)
{
    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    TFrameLog log;
    log.Init(&d);
    d.FrameHandler = &log;
    // Ten frames and five samples: the reset drops the partial frame and restores both countdowns
    // to their starting values.
    Feed(d, Tone(44100, 440, {30000}, 441 * 10 + 5));
    ASSERT_TRUE(d.NoteOn[45]);
    const float gate = d.AbsGate.load();
    d.Reset();
    EXPECT_FALSE(d.NoteOn[45]);
    EXPECT_EQ(d.Energy[45], 0.0f);
    EXPECT_EQ(d.FrameCountdown, 441);
    EXPECT_EQ(d.DecimCountdown, 11);
    EXPECT_EQ(d.AbsGate.load(), gate);
    log.States.clear();
    Feed(d, Tone(44100, 440, {30000}, 441 * 10));
    // After the reset the note comes on at frame 5, as it does in a fresh detector.
    EXPECT_EQ(log.FirstFrameOn(45), 5);
}

TEST(TRealTimeTS107Test, RequestedResetHappensBeforeTheNextSamples)
{
    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    const auto tone = Tone(44100, 440, {30000}, 441 * 12);
    Feed(d, std::vector<std::int16_t>(tone.begin(), tone.begin() + 441 * 6));
    ASSERT_TRUE(d.NoteOn[45]);
    // The request is only recorded here; it is carried out when the next audio arrives.
    d.RequestReset();
    EXPECT_TRUE(d.NoteOn[45]); // nothing happens until audio comes
    Feed(d, std::vector<std::int16_t>(tone.begin() + 441 * 6, tone.begin() + 441 * 7));
    // Only one frame of tone followed the reset, too few for the three-frame rule, and its energy
    // is far below the settled 3.35.
    EXPECT_FALSE(d.NoteOn[45]); // the frame just run started from silence
    EXPECT_LT(d.Energy[45], 1.0f);
}

// Frame decisions driven directly: energies with a clear peak at one note.
class FrameRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Auto-tune is off so the hand-set energies cannot retune the bank, -1000 dB removes the
        // absolute gate, and the relative gate 0.2 is stored as 0.04.
        d.SetOption_AutoTune(false);
        d.SetAbsoluteGate(-1000.0f);
        d.SetRelativeGate(0.2f);
    }
    // One frame whose energies peak at the given notes (or are flat).
    void Frame(std::initializer_list<int> peaks)
    {
        // With neighbours at 0.01, a peak of 1.0 passes both the sharpness test and the gate.
        for (int i = 0; i < 84; ++i)
            d.Energy[i] = 0.01f;
        for (int p : peaks)
            d.Energy[p] = 1.0f;
        d.ProcessFrame();
    }
    TRealTimeTS107 d{44100, 45, 84};
};

TEST_F(FrameRuleTest, NoteNeedsThreePeaksRunningAndEndsAfterThreeWithout)
{
    // Traced: peaks at frames 0 and 1 are broken by frame 2; peaks at 3, 4 and 5 switch the note
    // on at 5; the single gap at 6 does not end it; frames 8, 9 and 10 without a peak end it at
    // 10.
    const struct {
        bool peak;
        bool on;
    } frames[] = {{true, false}, {true, false}, {false, false}, {true, false}, {true, false},
                  {true, true},  {false, true}, {true, true},   {false, true}, {false, true},
                  {false, false}};
    int index = 0;
    for (const auto& f : frames) {
        if (f.peak)
            Frame({30});
        else
            Frame({});
        EXPECT_EQ(d.NoteOn[30], f.on) << "frame " << index;
        ++index;
    }
}

TEST_F(FrameRuleTest, EdgeNotesNeverSound)
{
    // Notes 0 and 83 lack a neighbour on one side and never count as peaks.
    for (int n = 0; n < 5; ++n)
        Frame({0, 83});
    EXPECT_FALSE(d.NoteOn[0]);
    EXPECT_FALSE(d.NoteOn[83]);
    EXPECT_FALSE(d.Peak0[0]);
    EXPECT_FALSE(d.Peak0[83]);
}

TEST_F(FrameRuleTest, MonophonicModeKeepsTheLowestNote)
{
    for (int n = 0; n < 3; ++n)
        Frame({20, 40});
    EXPECT_TRUE(d.NoteOn[20]);
    EXPECT_TRUE(d.NoteOn[40]);
    // Both notes are on before this; with monophonic mode on, the next frame keeps only the lower
    // one.
    d.SetOption_Monophonic(true);
    Frame({20, 40});
    EXPECT_TRUE(d.NoteOn[20]);
    EXPECT_FALSE(d.NoteOn[40]);
}

TEST_F(FrameRuleTest, GateIsTheGreaterOfAbsoluteAndRelative)
{
    // Flat energy e everywhere: the loudest amplitude is sqrt(e).
    const struct {
        // Case one: M = sqrt(0.001) = 0.0316 and M * 0.13 = 0.0041, under the amplitude gate
        // 0.0178, so the threshold is AbsGate, 10^-3.5 or about 3.16e-4; in case two M = 1 and
        // 0.13 squared, 0.0169, is the larger.
        float dB, relative, energy, threshold;
    } cases[] = {
        {-35.0f, 0.13f, 1e-3f, std::exp(-35.0f / 4.3429f)},   // M * r below AbsGateAmp
        {-35.0f, 0.13f, 1.0f, 0.13f * 0.13f},                  // relative rules
        {-1000.0f, 0.0f, 1.0f, 0.0f},                          // no gate at all
        {0.0f, 0.5f, 1.0f, 1.0f},                              // absolute gate of 0 dB
        {-40.0f, 1.0f, 4.0f, 4.0f},                            // relative gate 1: M squared
    };
    for (const auto& c : cases) {
        d.SetAbsoluteGate(c.dB);
        d.SetRelativeGate(c.relative);
        for (int i = 0; i < 84; ++i)
            d.Energy[i] = c.energy;
        d.ProcessFrame();
        // The tolerance scales with the threshold, so the case with no gate must give exactly
        // zero.
        EXPECT_NEAR(d.FrameThreshold, c.threshold, c.threshold * 1e-5f) << c.dB << " " << c.energy;
    }
}

TEST_F(FrameRuleTest, EqualizerCoefficientZeroKeepsANoteSilent)
{
    d.Equalizer = true;
    // A zero coefficient keeps note 30 silent even though its energy peaks, while note 50 sounds.
    d.SetEqualizerKoeficient(30, 0.0f);
    for (int n = 0; n < 5; ++n)
        Frame({30, 50});
    EXPECT_FALSE(d.NoteOn[30]);
    EXPECT_TRUE(d.NoteOn[50]);
    EXPECT_EQ(d.EqAmplitude[30], 0.0f);
}

TEST(TRealTimeTS107Test, AutoTuneFollowsASharpTone)
{
    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    d.SetOption_AutoTune(true);
    // 2^(1/36) puts the tone a third of a semitone above 440 Hz.
    const auto tone = Tone(44100, 440 * std::pow(2.0, 1.0 / 36), {30000}, 441 * 320);
    float previous = 0.0f;
    for (int frame = 1; frame <= 300; ++frame) {
        Feed(d, std::vector<std::int16_t>(tone.begin() + (frame - 1) * 441,
                                          tone.begin() + frame * 441));
        const float deviation = d.Deviation.load();
        // The deviation may only rise, by at most 0.02 per frame, and the active coefficients must
        // carry the new value in the same frame.
        EXPECT_GE(deviation, previous) << frame; // only ever upwards
        EXPECT_LE(deviation - previous, 0.02f) << frame;
        previous = deviation;
        EXPECT_EQ(d.ActiveKoefs().Deviation, deviation);
    }
    // Settled about a third of a semitone up, where the neighbours balance.
    EXPECT_NEAR(previous, 1.0f / 3.0f, 0.03f);
    // The last 20 frames leave the settled deviation unchanged and the note still on.
    Feed(d, std::vector<std::int16_t>(tone.begin() + 441 * 300, tone.end()));
    EXPECT_EQ(d.Deviation.load(), previous);
    EXPECT_TRUE(d.NoteOn[45]);
}

} // namespace
