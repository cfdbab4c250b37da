// After construction the detector never allocates: not on the audio path, whatever the
// block sizes, not when auto-tune redesigns the bank on the audio thread, and not in the
// setters.

#include "DetectorFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavi::test;

namespace {

class CountingHandler : public INoteHandler {
public:
    void Init(INoteDetector*) override {}
    void OnFrameProcessed() override { ++Frames; }
    long Frames = 0;
};

void FeedEveryBlockSize(TDetectorLayout layout, int step)
{
    TRealTimeTS107 d(44100, 45, 84, layout);
    CountingHandler handler;
    d.FrameHandler = &handler;
    ConfigureAsEffect(d);
    const auto tone = Tone(44100, 452.0, {20000, 8000}, 8192); // sharp: auto-tune retunes
    long samples = 0;

    AllocationCounter counter;
    d.SetOption_AutoTune(true);
    for (int size = 1; size <= 4096; size += step) {
        d.OnDataReceived(const_cast<std::int16_t*>(tone.data() + size % 4096),
                         static_cast<unsigned long>(size) * 2);
        samples += size;
        if (size % 512 == 1) {
            d.SetSelectivity(size % 1024 == 1 ? 0.02f : 0.025f);
            d.SetFrequencyDeviation(0.0f);
            d.SetAbsoluteGate(-30.0f);
            d.SetRelativeGate(0.2f);
            d.SetSharpness(0.5f);
            d.SetEqualizerKoeficient(size % 84, 0.9f);
            d.SetOption_Monophonic(size % 1024 == 1);
            d.ResetTuning();
        }
    }
    d.Reset();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(handler.Frames, samples / 441);
    EXPECT_NE(d.Deviation.load(), 0.0f);
}

TEST(TRealTimeTS107AllocationTest, VectorisedPathNeverAllocates)
{
    FeedEveryBlockSize(TDetectorLayout::Vectorised, 5);
}

TEST(TRealTimeTS107AllocationTest, ReferencePathNeverAllocates)
{
    FeedEveryBlockSize(TDetectorLayout::Reference, 41);
}

} // namespace
