// The latency of the VST 2 plug-in: the record's initialDelay follows the clean-up and its
// look-ahead, the host hears of a change through audioMasterIOChanged from its own threads and
// never from a call that may be its audio thread, the audio comes out delayed by exactly the
// reported latency, and typed look-aheads are whole ms inside the range.

#include "core/CTAVIguivstEx.h"
#include "tests/core/FakeHostFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using tavi::test::AllocationCounter;
using tavi::test::FakeHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class VstLatency : public ::testing::Test {
protected:
    void SetUp() override
    {
        effect = new CTAVIguivstEx(FakeHost::callback);
        record = effect->getAeffect();
        // The host gives its rate before processing, as hosts do: frames of 480 samples.
        dispatch(effSetSampleRate, 0, nullptr, 48000.0f);
        host.clear();
    }
    void TearDown() override { record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f); }

    VstIntPtr dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return record->dispatcher(record, opcode, 0, value, ptr, opt);
    }
    void set(VstInt32 index, float value) { record->setParameter(record, index, value); }
    int ioChanges() const { return host.count(audioMasterIOChanged); }
    void play(std::vector<float>& in, std::vector<float>& out, int block)
    {
        for (std::size_t at = 0; at < in.size(); at += static_cast<std::size_t>(block)) {
            float* inputs[] = { in.data() + at };
            float* outputs[] = { out.data() + at };
            record->processReplacing(record, inputs, outputs, block);
        }
    }

    FakeHost host;
    CTAVIguivstEx* effect = nullptr;
    AEffect* record = nullptr;
};

TEST_F(VstLatency, TheRecordFollowsTheSettingsAndTheHostHearsOfEachChange)
{
    // 250 ms at start: 25 frames of 480 samples.
    EXPECT_EQ(record->initialDelay, 12000);
    const struct {
        int index;
        float value;
        int latency;
        int ioChanges;
    } cases[] = {
        { kParamLookAhead, 0.4f, 4800, 1 }, // 100 ms
        { kParamLookAhead, 0.4f, 4800, 1 }, // the same again: nothing to tell
        { kParamLookAhead, 0.401f, 4800, 1 }, // 100.25 ms: still 10 whole frames
        { kParamCleanup, 0.0f, 0, 2 }, // off: no latency
        { kParamCleanup, kNaN, 0, 2 }, // refused
        { kParamLookAhead, 0.8f, 0, 2 }, // kept for when the clean-up is on again
        { kParamCleanup, 1.0f, 9600, 3 },
        { kParamLookAhead, 7.0f, 12000, 4 }, // held to 250 ms
        { kParamLookAhead, -3.0f, 0, 5 }, // held to 0 ms
        { kParamLookAhead, kNaN, 0, 5 }, // refused
    };
    for (const auto& c : cases) {
        set(c.index, c.value);
        EXPECT_EQ(record->initialDelay, c.latency) << c.index << ' ' << c.value;
        EXPECT_EQ(ioChanges(), c.ioChanges) << c.index << ' ' << c.value;
    }
}

TEST_F(VstLatency, AChangeOnTheAudioThreadIsToldFromTheHostsNextCall)
{
    // The host says the parameter call comes from its audio thread (automation).
    host.processLevel = kVstProcessLevelRealtime;
    set(kParamLookAhead, 0.2f);
    EXPECT_EQ(record->initialDelay, 2400); // the record is up to date at once
    EXPECT_EQ(ioChanges(), 0);
    dispatch(effEditIdle);
    EXPECT_EQ(ioChanges(), 0); // still the audio thread by the host's word
    host.processLevel = kVstProcessLevelUser;
    dispatch(effEditIdle);
    EXPECT_EQ(ioChanges(), 1);
    dispatch(effEditIdle);
    EXPECT_EQ(ioChanges(), 1); // told once
}

TEST_F(VstLatency, ANewRateChangesTheLatencyInSamples)
{
    // The start value's whole frames.
    const int frames = static_cast<int>(kDefaultLookAheadMs / 10);
    dispatch(effSetSampleRate, 0, nullptr, 44100.0f);
    EXPECT_EQ(record->initialDelay, frames * 441);
    EXPECT_EQ(ioChanges(), 1);
    // While processing runs the rate waits for the next resume, and so does the latency.
    dispatch(effMainsChanged, 1);
    dispatch(effSetSampleRate, 0, nullptr, 96000.0f);
    EXPECT_EQ(record->initialDelay, frames * 441);
    dispatch(effMainsChanged, 0);
    dispatch(effMainsChanged, 1);
    EXPECT_EQ(record->initialDelay, frames * 960);
    EXPECT_EQ(ioChanges(), 2);
}

TEST_F(VstLatency, TheAudioComesOutDelayedByExactlyTheReportedLatency)
{
    const struct {
        float cleanup;
        float lookAhead;
        int block;
        bool inPlace;
    } cases[] = {
        { 1.0f, 0.6f, 512, false },
        { 1.0f, 0.6f, 1024, true },
        { 1.0f, 0.04f, 100, false }, // 10 ms: one frame, shorter than a block
        { 1.0f, 1.0f, 4096, true },
        { 0.0f, 0.6f, 512, true }, // clean-up off: no delay at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lookAhead) + " block " + std::to_string(c.block));
        // A fresh effect for each case.
        TearDown();
        SetUp();
        set(kParamCleanup, c.cleanup);
        set(kParamLookAhead, c.lookAhead);
        const int latency = record->initialDelay;
        // Silence first: the delay fades in over it from the start value.
        const std::size_t block = static_cast<std::size_t>(c.block);
        const std::size_t fadeBlocks = (PassThroughDelay::kFadeSamples + block - 1) / block;
        const std::size_t lead = fadeBlocks * block;
        const std::size_t length = lead + block * (3 + 3 * static_cast<std::size_t>(latency) / block);
        std::vector<float> in(length, 0.0f);
        std::uint32_t seed = 7;
        for (std::size_t i = lead; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            in[i] = static_cast<float>(seed >> 8) / 16777216.0f * 0.2f - 0.1f;
        }
        const std::vector<float> original = in;
        std::vector<float> out(length, 0.5f);
        play(in, c.inPlace ? in : out, c.block);
        const std::vector<float>& heard = c.inPlace ? in : out;
        std::size_t wrong = 0;
        for (std::size_t i = lead; i < length; ++i) {
            const float expected = i >= lead + static_cast<std::size_t>(latency)
                ? original[i - static_cast<std::size_t>(latency)]
                : 0.0f;
            wrong += heard[i] != expected ? 1 : 0; // bit for bit
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(VstLatency, TheAccumulatingEntryAddsTheDelayedAudio)
{
    set(kParamLookAhead, 0.04f); // 480 samples
    std::vector<float> in(2048, 0.0f);
    for (std::size_t i = 512; i < in.size(); ++i)
        in[i] = static_cast<float>(i % 97) / 1000.0f;
    std::vector<float> out(in.size(), 0.25f);
    for (std::size_t at = 0; at < in.size(); at += 512) {
        float* inputs[] = { in.data() + at };
        float* outputs[] = { out.data() + at };
        record->process(record, inputs, outputs, 512);
    }
    for (std::size_t i = 512; i < in.size(); ++i)
        ASSERT_EQ(out[i], 0.25f + (i >= 992 ? in[i - 480] : 0.0f)) << i;
}

TEST_F(VstLatency, ChangingTheLookAheadWhilePlayingNeverAllocates)
{
    host.calls.reserve(100000); // the fake host records the events it gets
    dispatch(effMainsChanged, 1);
    std::vector<float> block(1024);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.0575f); // 440 Hz
    std::vector<float> out(block.size());
    float* inputs[] = { block.data() };
    float* outputs[] = { out.data() };
    for (int round = 0; round < 40; ++round) {
        set(kParamLookAhead, static_cast<float>(round % 5) / 4.0f);
        set(kParamCleanup, round % 7 == 0 ? 0.0f : 1.0f);
        AllocationCounter counter;
        record->processReplacing(record, inputs, outputs, 1024);
        EXPECT_EQ(counter.count(), 0u) << round;
    }
}

TEST_F(VstLatency, TypedLookAheadsAreWholeMillisecondsInsideTheRange)
{
    const struct {
        const char* text;
        bool taken;
        float value; // the host value after the text
    } cases[] = {
        { "120", true, 0.48f },
        { "0", true, 0.0f },
        { "250", true, 1.0f },
        { "40", true, 0.16f },
        { " 40 ", false, 0.16f }, // one parser for every typed number: the whole text
        { "251", false, 0.16f }, // out of range: refused, not held to it
        { "-1", false, 0.16f },
        { "12.5", false, 0.16f },
        { "1e2", false, 0.16f },
        { "abc", false, 0.16f },
        { "", false, 0.16f },
        { "nan", false, 0.16f },
        { "99999999999999999999", false, 0.16f },
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(record->dispatcher(record, effString2Parameter, kParamLookAhead, 0, text.data(),
                      0.0f),
            c.taken ? 1 : 0)
            << c.text;
        EXPECT_FLOAT_EQ(record->getParameter(record, kParamLookAhead), c.value) << c.text;
    }
    // Typed text reaches the record's latency and the host hears of it.
    EXPECT_EQ(record->initialDelay, 4 * 480);
    EXPECT_GE(ioChanges(), 1);
}

} // namespace
