// Setters on other threads while the audio thread runs the detector. Under the thread
// sanitizer this proves the hand-over free of data races; in every build it checks that
// the audio thread only ever works with complete coefficient sets and that the detector
// ends up exactly where the last settings put it.

#include "DetectorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tavi::test;

namespace {

bool SameKoefs(const TResonatorKoefs& a, const TResonatorKoefs& b)
{
    const std::size_t padded = static_cast<std::size_t>(a.PaddedCount);
    const std::size_t rows = static_cast<std::size_t>(a.Decimation - 1) * padded;
    auto same = [](const auto& x, const auto& y, std::size_t n) {
        return std::memcmp(x.Data(), y.Data(), n * sizeof x[0]) == 0;
    };
    bool ok = a.Selectivity == b.Selectivity && a.Deviation == b.Deviation;
    for (auto table : {&TResonatorKoefs::StepXX, &TResonatorKoefs::StepXY,
                       &TResonatorKoefs::StepYX, &TResonatorKoefs::StepYY,
                       &TResonatorKoefs::InReX, &TResonatorKoefs::InImX,
                       &TResonatorKoefs::InReY, &TResonatorKoefs::InImY,
                       &TResonatorKoefs::DipThreshold})
        ok = ok && same(a.*table, b.*table, padded);
    ok = ok && same(a.ReScale, b.ReScale, padded) && same(a.CosRows, b.CosRows, rows) &&
         same(a.SinRows, b.SinRows, rows);
    for (int i = 0; ok && i < a.NotesCount; ++i)
        ok = same(a.CosCoef[i], b.CosCoef[i], static_cast<std::size_t>(a.Decimation - 1)) &&
             same(a.SinCoef[i], b.SinCoef[i], static_cast<std::size_t>(a.Decimation - 1));
    return ok;
}

// Runs on the audio thread after every frame: the set in force must be one of the
// complete sets the setters designed (auto-tune's own retunings aside).
class CheckingHandler : public INoteHandler {
public:
    void Init(INoteDetector* detector) override
    {
        Detector = static_cast<TRealTimeTS107*>(detector);
    }
    void OnFrameProcessed() override
    {
        ++Frames;
        const TResonatorKoefs& k = Detector->ActiveKoefs();
        for (const TResonatorKoefs* expected : Expected)
            if (k.Selectivity == expected->Selectivity && k.Deviation == expected->Deviation) {
                ++Checked;
                if (!SameKoefs(k, *expected))
                    ++Torn;
            }
    }
    TRealTimeTS107* Detector = nullptr;
    std::vector<const TResonatorKoefs*> Expected;
    int Frames = 0, Checked = 0, Torn = 0;
};

TEST(TRealTimeTS107ThreadsTest, SettersRaceTheAudioThreadSafely)
{
    // The four sets the setter thread can ask for, designed on this thread beforehand.
    std::vector<std::unique_ptr<TRealTimeTS107>> designs;
    for (float s : {0.02f, 0.025f})
        for (float dev : {0.0f, 0.05f}) {
            designs.push_back(std::make_unique<TRealTimeTS107>(44100, 45, 84));
            designs.back()->SetSelectivityAndFrequencyDeviation(s, dev);
            designs.back()->ProcessSample(0);
        }

    TRealTimeTS107 d(44100, 45, 84);
    ConfigureAsEffect(d);
    CheckingHandler handler;
    handler.Init(&d);
    for (const auto& design : designs)
        handler.Expected.push_back(&design->ActiveKoefs());
    d.FrameHandler = &handler;

    const auto tone = Tone(44100, 440, {30000}, 441 * 100);
    std::atomic<bool> audioDone{false};
    std::atomic<long> setterRounds{0};

    std::thread audio([&] {
        for (int pass = 0; pass < 4; ++pass)
            Feed(d, tone, 512);
        audioDone = true;
    });
    std::thread setters([&] {
        for (int n = 0; !audioDone || n < 8; ++n) {
            d.SetSelectivity(n % 2 ? 0.025f : 0.02f);
            d.SetFrequencyDeviation(n % 4 < 2 ? 0.0f : 0.05f);
            d.SetSelectivityAndFrequencyDeviation(n % 3 ? 0.02f : 0.025f, 0.0f);
            d.SetAbsoluteGate(n % 2 ? -30.0f : -35.0f);
            d.SetRelativeGate(n % 2 ? 0.2f : 0.13f);
            d.SetSharpness(n % 2 ? 0.6f : 0.5f);
            d.SetEqualizerKoeficient(n % 84, n % 2 ? 0.8f : 1.0f);
            d.SetOption_Equalizer(n % 5 == 0);
            d.SetOption_Monophonic(n % 7 == 0);
            d.SetOption_AutoTune(n % 11 == 0);
            if (n % 13 == 0)
                d.ResetTuning();
            if (n % 17 == 0)
                d.RequestReset();
            ++setterRounds;
        }
    });
    std::thread reader([&] {
        float levels[84];
        bool states[84];
        while (!audioDone) {
            d.CopyLevels(levels, states, 84);
            for (float level : levels)
                ASSERT_GE(level, 0.0f);
            ASSERT_GT(d.GetLatencyMlscForNote(0), 40.0f);
        }
    });
    audio.join();
    setters.join();
    reader.join();

    EXPECT_GT(handler.Frames, 100); // requested resets restart the frame count
    EXPECT_GT(handler.Checked, 0);
    EXPECT_EQ(handler.Torn, 0);
    EXPECT_GE(setterRounds.load(), 8);

    // Settle on the effect's settings; the detector must then behave as a fresh one.
    ConfigureAsEffect(d);
    d.SetFrequencyDeviation(0.0f);
    d.SetSharpness(0.5f);
    d.SetOption_Equalizer(false);
    d.Reset();
    TFrameLog log;
    log.Init(&d);
    d.FrameHandler = &log;
    Feed(d, tone);
    EXPECT_TRUE(SameKoefs(d.ActiveKoefs(), designs[0]->ActiveKoefs()));
    EXPECT_EQ(log.FirstFrameOn(45), 5);
    EXPECT_EQ(log.NotesEverOn(), std::vector<int>{45});
}

} // namespace
