// The recognition hook: conversion to 16-bit samples, silence, the counters, and what the
// detector receives, all through the record as a host drives it.

#include "core/CTAVIguivstEx.h"
#include "core/SampleConversion.h"
#include "tests/core/FakeHostFixture.h"
#include "tests/support/AllocationCounter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using tavi::test::AllocationCounter;
using tavi::test::FakeHost;

// The most derived effect with a window on what reaches the detector.
class SpyEffect : public CTAVIguivstEx {
public:
    using CTAVIguivstEx::CTAVIguivstEx;

    struct Delivery {
        unsigned long bytes;
        bool suspendedAtDelivery;
        std::int64_t processedAtDelivery;
    };
    std::vector<Delivery> deliveries;
    std::vector<std::int16_t> received;
    bool recording = true;

protected:
    void deliverToDetector(std::int16_t* samples, long n) noexcept override
    {
        if (recording) {
            deliveries.push_back({ static_cast<unsigned long>(n) * 2u, isSuspended(),
                getSamplesProcessed() });
            received.insert(received.end(), samples, samples + n);
        }
        CTAVIguivstEx::deliverToDetector(samples, n);
    }
};

// A host-driven effect: created like the entry function does, used through its record.
struct Driven {
    explicit Driven(FakeHost& host)
        : effect(new SpyEffect(FakeHost::callback))
        , record(effect->getAeffect())
    {
        (void)host;
        // Without the clean-up the audio passes through undelayed, as these tests compare it.
        record->setParameter(record, kParamCleanup, 0.0f);
    }
    ~Driven() { record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f); }
    void process(std::vector<float>& input)
    {
        output.resize(input.size());
        float* inputs[] = { input.data() };
        float* outputs[] = { output.data() };
        record->processReplacing(record, inputs, outputs, static_cast<VstInt32>(input.size()));
    }
    SpyEffect* effect;
    AEffect* record;
    std::vector<float> output;
};

std::vector<float> sine(std::size_t n, double frequency, double amplitude, double rate = 44100.0,
    std::size_t offset = 0)
{
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<float>(
            amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i + offset) / rate));
    return samples;
}

TEST(SampleConversion, ScalesTruncatesAndClamps)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        std::int16_t out;
    } rows[] = {
        { 0.0f, 0 },
        { 0.5f, 15000 },
        { -0.5f, -15000 },
        { 1.0f, 30000 },
        { 0.00003f, 0 }, // 0.9 truncated toward 0
        { -0.00003f, 0 },
        { 32767.0f / 30000.0f, 32766 }, // just below in single precision
        { 1.0922334f, 32767 },
        { 1.1f, 32767 }, // clamped, not wrapped to -32536
        { -1.1f, -32768 },
        { 1.0e30f, 32767 },
        { inf, 0 },
        { -inf, 0 },
        { std::nanf(""), 0 },
    };
    for (const auto& row : rows)
        EXPECT_EQ(sampleconversion::toPcm16(row.in), row.out) << row.in;
}

TEST(RecognitionHook, DetectorIsBuiltForTheHostRateOr44100)
{
    const struct {
        VstIntPtr hostRate;
        int detectorRate;
    } rows[] = {
        { 44100, 44100 },
        { 48000, 48000 },
        { 4000, 4000 },
        { 3999, 44100 },
        { 1000, 44100 },
        { 0, 44100 }, // the host gives none
        { -48000, 44100 },
        { 2000000000, 44100 },
    };
    for (const auto& row : rows) {
        FakeHost host;
        host.sampleRate = row.hostRate;
        Driven driven(host);
        // Switched on without a rate given: the host is asked.
        driven.record->dispatcher(driven.record, effMainsChanged, 0, 1, nullptr, 0.0f);
        const TRealTimeTS107& detector = driven.effect->getDetector();
        EXPECT_EQ(detector.SampleRate, row.detectorRate) << row.hostRate;
        EXPECT_EQ(detector.NotesCount, 84);
        EXPECT_EQ(detector.A440Index, 45);
        EXPECT_GT(detector.FrameLength, 0);
        // A few blocks of sound must run without trouble at the rate in force.
        std::vector<float> tone = sine(2048, 440.0, 0.5, detector.SampleRate);
        driven.process(tone);
        EXPECT_EQ(driven.output, tone);
    }
    EXPECT_EQ(CTAVI_vst::detectorRateFor(std::nanf("")), 44100);
    EXPECT_EQ(CTAVI_vst::detectorRateFor(std::numeric_limits<float>::infinity()), 44100);
    EXPECT_EQ(CTAVI_vst::detectorRateFor(96000.7f), 96000);
}

TEST(RecognitionHook, DetectorIsConfiguredAndFollowsParameters)
{
    FakeHost host;
    Driven driven(host);
    const TRealTimeTS107& detector = driven.effect->getDetector();
    EXPECT_FALSE(detector.Monophonic.load());
    EXPECT_TRUE(detector.Equalizer.load()); // the finished effect equalizes (all 1.0 at start)
    EXPECT_FALSE(detector.AutoTune.load());
    EXPECT_FLOAT_EQ(detector.Selectivity.load(), 0.02f);
    // Defaults: polyphony 0.87 -> relative gate 0.13; sensitivity 0.875 -> -35 dB.
    EXPECT_FLOAT_EQ(detector.RelGate2.load(), (1.0f - 0.87f) * (1.0f - 0.87f));
    EXPECT_FLOAT_EQ(detector.AbsGate.load(), std::exp(-35.0f / 4.3429f));

    driven.record->setParameter(driven.record, 0, 0.25f);
    EXPECT_FLOAT_EQ(detector.RelGate2.load(), 0.75f * 0.75f);
    driven.record->setParameter(driven.record, 1, 0.5f);
    EXPECT_FLOAT_EQ(detector.AbsGate.load(), std::exp(-20.0f / 4.3429f));
    char text[] = "-10";
    driven.record->dispatcher(driven.record, effString2Parameter, 1, 0, text, 0.0f);
    EXPECT_FLOAT_EQ(detector.AbsGate.load(), std::exp(-10.0f / 4.3429f));
}

TEST(RecognitionHook, SilentBlocksCountAndSuspend)
{
    FakeHost host;
    Driven driven(host);
    SpyEffect& effect = *driven.effect;
    std::vector<float> tone = sine(441, 440.0, 0.5);
    driven.process(tone);
    EXPECT_FALSE(effect.isSuspended());
    EXPECT_EQ(effect.getSamplesProcessed(), 441);

    // Blocks whose every 16-bit sample is 0 are silence.
    std::vector<float> zeros(300, 0.0f);
    std::vector<float> tiny(100, 0.00001f); // rounds to 0 in 16 bits
    std::vector<float> notNumbers = { std::nanf(""), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity() };
    effect.deliveries.clear();
    std::uint32_t expectedSilent = 0;
    for (std::vector<float>* block : { &zeros, &tiny, &notNumbers }) {
        driven.process(*block);
        expectedSilent += static_cast<std::uint32_t>(block->size());
        EXPECT_EQ(effect.getSilentSamples(), expectedSilent);
        EXPECT_TRUE(effect.isSuspended());
        // The audio passes through bit for bit, whatever it holds.
        EXPECT_EQ(std::memcmp(driven.output.data(), block->data(), block->size() * sizeof(float)),
            0);
    }
    EXPECT_TRUE(effect.deliveries.empty());
    EXPECT_EQ(effect.getSamplesProcessed(), 441);

    // The next block with sound resumes before the detector runs, with the count still at
    // the block's start.
    driven.process(tone);
    EXPECT_EQ(effect.getSilentSamples(), 0u);
    EXPECT_FALSE(effect.isSuspended());
    ASSERT_EQ(effect.deliveries.size(), 1u);
    EXPECT_FALSE(effect.deliveries[0].suspendedAtDelivery);
    EXPECT_EQ(effect.deliveries[0].processedAtDelivery, 441);
    EXPECT_EQ(effect.getSamplesProcessed(), 882);

    // Samples that add up to 0 are sound all the same.
    std::vector<float> cancelling = { 0.5f, -0.5f, 0.25f, -0.25f };
    driven.process(zeros);
    EXPECT_TRUE(effect.isSuspended());
    driven.process(cancelling);
    EXPECT_FALSE(effect.isSuspended());
    EXPECT_EQ(effect.getSilentSamples(), 0u);
    EXPECT_EQ(effect.getSamplesProcessed(), 886);
}

TEST(RecognitionHook, DetectorSeesTwoBytesPerSampleOfEveryBlock)
{
    FakeHost host;
    Driven driven(host);
    SpyEffect& effect = *driven.effect;
    std::size_t offset = 0;
    std::int64_t processed = 0;
    for (std::size_t n : { 1u, 2u, 7u, 64u, 441u, 512u, 1024u, 4096u }) {
        std::vector<float> tone = sine(n, 440.0, 0.5, 44100.0, offset + 1);
        offset += n;
        effect.deliveries.clear();
        effect.received.clear();
        driven.process(tone);
        ASSERT_EQ(effect.deliveries.size(), 1u) << n;
        EXPECT_EQ(effect.deliveries[0].bytes, 2 * n);
        processed += static_cast<std::int64_t>(n);
        EXPECT_EQ(effect.getSamplesProcessed(), processed);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(effect.received[i], sampleconversion::toPcm16(tone[i]));
    }
}

TEST(RecognitionHook, BlocksBeyondTheBufferGoInPiecesAsOneBlock)
{
    FakeHost host;
    Driven driven(host);
    SpyEffect& effect = *driven.effect;
    const int capacity = effect.getSampleBufferCapacity();
    const std::size_t n = static_cast<std::size_t>(capacity) * 2 + 100;
    // The host announced a big block while processing: the buffer must not change then.
    driven.record->dispatcher(driven.record, effMainsChanged, 0, 1, nullptr, 0.0f);
    driven.record->dispatcher(driven.record, effSetBlockSize, 0, static_cast<VstIntPtr>(n),
        nullptr, 0.0f);
    EXPECT_EQ(effect.getSampleBufferCapacity(), capacity);

    std::vector<float> tone = sine(n, 440.0, 0.5, 44100.0, 1);
    driven.process(tone);
    ASSERT_EQ(effect.deliveries.size(), 3u);
    unsigned long bytes = 0;
    for (const auto& delivery : effect.deliveries) {
        bytes += delivery.bytes;
        EXPECT_EQ(delivery.processedAtDelivery, 0);
    }
    EXPECT_EQ(bytes, 2 * n);
    EXPECT_EQ(effect.getSamplesProcessed(), static_cast<std::int64_t>(n));
    EXPECT_EQ(driven.output, tone);

    // The block is judged as a whole: one sample of sound in its last piece makes all of it
    // sound, and a block of zeros is silence whatever its length.
    std::vector<float> lastSounds(n, 0.0f);
    lastSounds[n - 1] = -0.5f;
    effect.deliveries.clear();
    driven.process(lastSounds);
    EXPECT_EQ(effect.deliveries.size(), 3u);
    std::vector<float> zeros(n, 0.0f);
    effect.deliveries.clear();
    driven.process(zeros);
    EXPECT_TRUE(effect.deliveries.empty());
    EXPECT_EQ(effect.getSilentSamples(), n);

    // Announced while processing is off, the buffer grows to the block.
    driven.record->dispatcher(driven.record, effMainsChanged, 0, 0, nullptr, 0.0f);
    driven.record->dispatcher(driven.record, effSetBlockSize, 0, static_cast<VstIntPtr>(n),
        nullptr, 0.0f);
    EXPECT_EQ(effect.getSampleBufferCapacity(), static_cast<int>(n));
    effect.deliveries.clear();
    driven.process(tone);
    ASSERT_EQ(effect.deliveries.size(), 1u);
    EXPECT_EQ(effect.deliveries[0].bytes, 2 * n);
}

TEST(RecognitionHook, NoAllocationForAnyBlockSizeUpTo4096)
{
    FakeHost host;
    Driven driven(host);
    driven.effect->recording = false;
    driven.record->dispatcher(driven.record, effMainsChanged, 0, 1, nullptr, 0.0f);
    // One buffer of the largest size, used by every block.
    std::vector<float> tone = sine(4096, 440.0, 0.5);
    std::vector<float> output(4096);
    float* inputs[] = { tone.data() };
    float* outputs[] = { output.data() };
    AllocationCounter counter;
    for (VstInt32 n = 1; n <= 4096; ++n) {
        driven.record->processReplacing(driven.record, inputs, outputs, n);
        driven.record->process(driven.record, inputs, outputs, n % 64);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(output[4095], tone[4095]);
}

TEST(RecognitionHook, LevelsShowTheSoundingNote)
{
    FakeHost host;
    host.sampleRate = 44100;
    Driven driven(host);
    std::vector<unsigned char> levels;
    // A 440 Hz tone of amplitude 30000 in 16 bits, long enough for the three-frame rule.
    for (int block = 0; block < 40; ++block) {
        std::vector<float> tone = sine(441, 440.0, 1.0, 44100.0, static_cast<std::size_t>(block) * 441);
        driven.process(tone);
    }
    driven.effect->getIntenseToVector(levels);
    ASSERT_EQ(levels.size(), 84u);
    EXPECT_EQ(levels[45], 255);
    int sounding = 0;
    for (unsigned char level : levels)
        sounding += level == 255 ? 1 : 0;
    EXPECT_EQ(sounding, 1);
    EXPECT_GT(driven.effect->getMaxIntense(), std::log(0.000001f) * 0.07f);

    // Suspending resets the detector: the next frames start from nothing.
    driven.record->dispatcher(driven.record, effMainsChanged, 0, 0, nullptr, 0.0f);
    std::vector<float> quiet(441, 0.0f);
    driven.process(quiet);
    EXPECT_FALSE(driven.effect->getDetector().NoteOn[45]);
}

} // namespace
