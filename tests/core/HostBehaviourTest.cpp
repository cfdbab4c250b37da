// The effect in a host that behaves as the strict Linux hosts do (Ardour, Carla, Qtractor):
// the rate is known only after the effect exists, events are taken only inside the process
// call and only when dated inside the block, and at most one delivery per block counts.

#include "routing/TRecordingWriter.h"
#include "tests/core/EventHostFixture.h"
#include "tests/routing/RecordingFileFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tavi::test::append;
using tavi::test::EventHost;
using tavi::test::HostedEffect;
using tavi::test::HostEvent;
using tavi::test::sineTone;

// Key numbers of the note-ons, in order.
std::vector<int> keysOn(const EventHost& host)
{
    std::vector<int> keys;
    for (const HostEvent& e : host.withStatus(0x90))
        keys.push_back(e.data1);
    return keys;
}

TEST(HostBehaviour, RateGivenAfterCreationIsTheDetectorsRate)
{
    for (bool combined : { false, true }) {
        EventHost host;
        host.rateAnswer = 0; // Ardour does not know the effect yet
        HostedEffect fx(host);
        if (combined)
            fx.dispatch(effSetBlockSizeAndSampleRate, 0, 512, nullptr, 48000.0f);
        else
            fx.setSampleRate(48000.0f);
        fx.resume();
        EXPECT_EQ(fx.effect->getDetector().SampleRate, 48000) << combined;
        EXPECT_EQ(fx.effect->getRecorder().frameLength, 480);
        std::vector<float> audio = sineTone(440.0, 1.0, 48000.0);
        append(audio, std::vector<float>(4800, 0.0f));
        fx.stream(audio, 1024);
        EXPECT_EQ(keysOn(host), std::vector<int> { 69 }) << combined;
        EXPECT_EQ(host.withStatus(0x80).size(), 1u);
    }
}

TEST(HostBehaviour, RateChangesBetweenSuspendAndResume)
{
    EventHost host;
    host.rateAnswer = 0;
    HostedEffect fx(host);
    std::size_t heard = 0;
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 44100.0f }) {
        fx.suspend();
        fx.setSampleRate(rate);
        fx.resume();
        EXPECT_EQ(fx.effect->getDetector().SampleRate, static_cast<int>(rate));
        EXPECT_EQ(fx.effect->getRecorder().frameLength, static_cast<int>(rate) / 100);
        std::vector<float> audio = sineTone(440.0, 0.5, rate);
        append(audio, std::vector<float>(static_cast<std::size_t>(rate) / 10, 0.0f));
        fx.stream(audio, 512);
        const std::vector<int> keys = keysOn(host);
        ASSERT_EQ(keys.size(), heard + 1) << rate;
        EXPECT_EQ(keys.back(), 69) << rate;
        heard = keys.size();
    }
}

// The recording's clock and the silence rule follow the host's rate too: a tone that starts
// 1 s into the sound starts 1 s into the file.
TEST(HostBehaviour, RecordingRunsOnTheHostsRate)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("tavi-rate-" + std::to_string(::getpid()) + ".mid");
    std::filesystem::remove(file);
    {
        EventHost host;
        host.rateAnswer = 0;
        HostedEffect fx(host);
        fx.setSampleRate(48000.0f);
        std::string name = file.string();
        ASSERT_EQ(
            fx.dispatch(effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0, name.data()), 1);
        fx.record->setParameter(fx.record, CTAVIguivst::kParamFileOut, 1.0f);
        fx.resume();
        std::vector<float> audio(48000, 1e-3f); // sound, but no note
        append(audio, sineTone(440.0, 0.5, 48000.0));
        append(audio, std::vector<float>(140160, 0.0f)); // 3 s at 44.1 kHz, not at 48 kHz
        fx.stream(audio, 480);
        fx.effect->getRecordingWriter().Wait();
        EXPECT_EQ(fx.effect->getRecordingWriter().FilesWritten(), 0);
        fx.stream(std::vector<float>(3840, 0.0f), 480); // 144,000 samples: 3 s
        fx.effect->getRecordingWriter().Wait();
        EXPECT_EQ(fx.effect->getRecordingWriter().FilesWritten(), 1);
    }
    const tavi::test::TReadMidi midi = tavi::test::readMidiWithMido(file.string());
    std::filesystem::remove(file);
    ASSERT_TRUE(midi.ok) << midi.error;
    ASSERT_EQ(midi.notes.size(), 1u);
    EXPECT_EQ(midi.notes[0].key, 69);
    EXPECT_NEAR(midi.notes[0].start, 1.0, 0.04); // 1.088 on a 44.1 kHz clock
    EXPECT_NEAR(midi.notes[0].duration, 0.5, 0.04);
}

TEST(HostBehaviour, RateSetWhileProcessingTakesEffectAtTheNextResume)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    fx.stream(sineTone(440.0, 0.1, 44100.0), 512);
    fx.setSampleRate(48000.0f); // as JUCE hosts may do with processing on
    EXPECT_EQ(fx.effect->getDetector().SampleRate, 44100);
    fx.stream(sineTone(440.0, 0.1, 44100.0), 512);
    fx.suspend();
    fx.resume();
    EXPECT_EQ(fx.effect->getDetector().SampleRate, 48000);
}

TEST(HostBehaviour, RateSetFromInsideTheProcessCallWaitsForTheNextResume)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    host.onEvents = [&] {
        host.onEvents = nullptr;
        fx.setSampleRate(48000.0f);
        fx.resume(); // must neither wait for itself nor rebuild what the block is using
    };
    fx.stream(std::vector<float>(512, 0.0f), 512); // delivers the program change
    EXPECT_EQ(host.onEvents, nullptr);
    EXPECT_EQ(fx.effect->getDetector().SampleRate, 44100);
    fx.suspend();
    fx.resume();
    EXPECT_EQ(fx.effect->getDetector().SampleRate, 48000);
}

TEST(HostBehaviour, HostThatNeverGivesARateLeavesTheFallback)
{
    EventHost host;
    host.rateAnswer = 0;
    HostedEffect fx(host);
    fx.resume();
    EXPECT_EQ(fx.effect->getDetector().SampleRate, 44100);
    // A host that answers only later is asked again at resume.
    host.rateAnswer = 32000;
    fx.suspend();
    fx.resume();
    EXPECT_EQ(fx.effect->getDetector().SampleRate, 32000);
}

// A phrase of our own: single notes, a chord, and silences shorter and longer than 3 s.
std::vector<float> phrase()
{
    const double rate = 44100.0;
    std::vector<float> audio;
    for (double hz : { 261.63, 329.63, 392.0 }) {
        append(audio, sineTone(hz, 0.3, rate, 0.4));
        append(audio, std::vector<float>(4410, 0.0f));
    }
    std::vector<float> chord = sineTone(220.0, 0.5, rate, 0.25);
    const std::vector<float> fifth = sineTone(329.63, 0.5, rate, 0.25);
    for (std::size_t i = 0; i < chord.size(); ++i)
        chord[i] += fifth[i];
    append(audio, chord);
    append(audio, std::vector<float>(static_cast<std::size_t>(3.5 * rate), 0.0f));
    append(audio, sineTone(440.0, 0.3, rate, 0.4));
    append(audio, std::vector<float>(4410, 0.0f));
    return audio;
}

TEST(HostBehaviour, EventsAreAlwaysInsideTheBlockInOrderOneDeliveryPerBlock)
{
    const std::vector<float> audio = phrase();
    std::vector<int> expectedKeys;
    for (int block : { 512, 2, 7, 64, 256, 1000, 1024, 4096 }) {
        EventHost host;
        HostedEffect fx(host);
        fx.resume();
        fx.stream(audio, block);
        std::map<std::int64_t, int> deliveries;
        for (std::int64_t b : host.deliveryBlocks) {
            EXPECT_GE(b, 0) << "delivered outside processReplacing, block " << block;
            ++deliveries[b];
        }
        for (const auto& [b, calls] : deliveries)
            EXPECT_EQ(calls, 1) << "block size " << block << ", block " << b;
        for (std::size_t i = 0; i < host.events.size(); ++i) {
            const HostEvent& e = host.events[i];
            ASSERT_GE(e.deltaFrames, 0) << block;
            ASSERT_LT(e.deltaFrames, e.blockFrames) << block;
            if (i > 0 && host.events[i - 1].block == e.block) {
                ASSERT_LE(host.events[i - 1].deltaFrames, e.deltaFrames) << block;
            }
        }
        // Every note-on is followed by its note-off.
        std::map<int, int> sounding;
        for (const HostEvent& e : host.notes()) {
            if ((e.status & 0xF0) == 0x90)
                EXPECT_EQ(sounding[e.data1]++, 0) << block;
            else
                EXPECT_EQ(--sounding[e.data1], 0) << block;
        }
        for (const auto& [key, count] : sounding)
            EXPECT_EQ(count, 0) << "key " << key << " block " << block;
        if (expectedKeys.empty()) {
            expectedKeys = keysOn(host);
            EXPECT_EQ(expectedKeys, (std::vector<int> { 60, 64, 67, 64, 57, 69 }));
        } else {
            EXPECT_EQ(keysOn(host), expectedKeys) << block;
        }
    }
}

TEST(HostBehaviour, NoteOnsArriveWithinOneBlockPlusLatencyOfTheOnset)
{
    const int block = 1024;
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    std::vector<float> audio(5000, 0.0f);
    const auto onset = static_cast<std::int64_t>(audio.size());
    append(audio, sineTone(440.0, 0.4, 44100.0));
    append(audio, std::vector<float>(4410, 0.0f));
    fx.stream(audio, block);
    const auto ons = host.withStatus(0x90);
    ASSERT_EQ(ons.size(), 1u);
    const int latency = fx.effect->getRecorder().GetNoteLatency(45);
    EXPECT_GE(ons[0].position(), onset);
    EXPECT_LE(ons[0].position(), onset + latency + block);
}

// The silence test: a block is silent only when every 16-bit sample is 0. Whole periods of a
// tone add up to 0 in many blocks and must not cut the tone.
TEST(HostBehaviour, SteadyToneIsOneNoteWhateverTheBlockSize)
{
    struct Case {
        double hz;
        int block;
    };
    for (const Case c :
        { Case { 440.0, 44100 }, Case { 440.0, 512 }, Case { 440.0, 2 }, Case { 689.0, 512 } }) {
        EventHost host;
        HostedEffect fx(host);
        fx.resume();
        std::vector<float> audio = sineTone(c.hz, 2.0, 44100.0);
        append(audio, std::vector<float>(static_cast<std::size_t>(c.block), 0.0f));
        fx.stream(audio, c.block);
        EXPECT_EQ(host.withStatus(0x90).size(), 1u) << c.hz << " Hz, blocks of " << c.block;
        EXPECT_EQ(host.withStatus(0x80).size(), 1u) << c.hz << " Hz, blocks of " << c.block;
    }
}

TEST(HostBehaviour, NeverAsksTheHostForMidi)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    fx.stream(sineTone(440.0, 0.2, 44100.0), 512);
    fx.suspend();
    fx.resume();
    fx.stream(std::vector<float>(1024, 0.0f), 512);
    EXPECT_EQ(host.wantMidiCalls, 0);
}

TEST(HostBehaviour, AutomationOnTheAudioThreadDoesNotAskForADisplayUpdate)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    host.updateDisplayCalls = 0; // the defaults set at creation
    host.onEvents = [&] {
        host.onEvents = nullptr;
        fx.record->setParameter(fx.record, 1, 0.5f); // automation inside the process call
    };
    fx.stream(std::vector<float>(512, 0.0f), 512);
    EXPECT_EQ(fx.record->getParameter(fx.record, 1), 0.5f);
    EXPECT_EQ(host.updateDisplayCalls, 0);
    fx.record->setParameter(fx.record, 1, 0.25f); // from the user-interface thread
    EXPECT_EQ(host.updateDisplayCalls, 1);
}

TEST(HostBehaviour, RateChangeAndEventDeliveryDoNotAllocateOnTheAudioThread)
{
    EventHost host;
    host.rateAnswer = 0;
    HostedEffect fx(host);
    fx.setSampleRate(48000.0f);
    fx.resume();
    fx.stream(std::vector<float>(1024, 0.0f), 1024);
    std::vector<float> audio = phrase();
    tavi::test::AllocationCounter counter;
    fx.stream(audio, 1024);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_FALSE(host.withStatus(0x90).empty());
}

} // namespace
