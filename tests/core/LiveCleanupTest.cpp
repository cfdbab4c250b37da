// The live clean-up in a host that plays the events (dates inside the block) and compensates
// the latency the plug-in reports: the notes land where they start in the input, the audio is
// delayed by exactly the latency, and changing the look-ahead while playing neither clicks nor
// loses or repeats a note. Nothing on the audio thread allocates.

#include "tests/core/EventHostFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using tavi::test::append;
using tavi::test::EventHost;
using tavi::test::HostedEffect;
using tavi::test::HostEvent;
using tavi::test::sineTone;

constexpr double kRate = 44100.0;

void cleanUp(HostedEffect& fx, float lookAheadMs)
{
    fx.record->setParameter(fx.record, kParamCleanup, 1.0f);
    fx.record->setParameter(fx.record, kParamLookAhead, lookAheadMs / kMaxLookAheadMs);
}

// Every note-on is followed by its note-off, and no key is started twice.
void expectPairedNotes(const EventHost& host)
{
    std::map<int, int> sounding;
    for (const HostEvent& e : host.notes()) {
        if ((e.status & 0xF0) == 0x90)
            EXPECT_EQ(sounding[e.data1]++, 0) << "key " << int(e.data1) << " started twice";
        else
            EXPECT_EQ(--sounding[e.data1], 0) << "key " << int(e.data1) << " ended unstarted";
    }
    for (const auto& [key, count] : sounding)
        EXPECT_EQ(count, 0) << "key " << key << " never ended";
}

TEST(LiveCleanup, NotesLandWhereTheyStartOnceTheHostTakesOffTheLatency)
{
    for (const float lookAhead : { 250.0f, 150.0f }) {
        EventHost host;
        HostedEffect fx(host);
        cleanUp(fx, lookAhead);
        fx.resume();
        const int latency = fx.record->initialDelay;
        EXPECT_EQ(latency, static_cast<int>(std::lround(lookAhead / 10)) * 441);
        std::vector<float> audio(22050, 0.0f);
        const auto onset = static_cast<std::int64_t>(audio.size());
        append(audio, sineTone(440.0, 0.6, kRate));
        // The transport rolls on after the tone, in silence and in quiet sound.
        append(audio, std::vector<float>(22050, 1e-3f));
        fx.stream(audio, 512);
        const std::vector<HostEvent> ons = host.withStatus(0x90);
        ASSERT_EQ(ons.size(), 1u) << lookAhead;
        EXPECT_EQ(ons[0].data1, 69);
        // Within two frames of the onset once the latency is taken off.
        EXPECT_NEAR(static_cast<double>(ons[0].position() - latency - onset), 0.0, 2 * 441.0)
            << lookAhead;
        for (const HostEvent& e : host.events) {
            EXPECT_GE(e.deltaFrames, 0);
            EXPECT_LT(e.deltaFrames, e.blockFrames);
        }
        expectPairedNotes(host);
    }
}

TEST(LiveCleanup, TheAudioIsDelayedByExactlyTheLatencyAndOtherwiseUnchanged)
{
    for (const int block : { 512, 1, 1000, 65536 }) {
        EventHost host;
        HostedEffect fx(host);
        cleanUp(fx, 120.0f);
        fx.resume();
        std::vector<float> played;
        fx.played = &played;
        std::vector<float> audio = sineTone(523.25, 1.0, kRate, 0.3);
        for (std::size_t i = 0; i < audio.size(); i += 97)
            audio[i] = -0.77f; // marks that no smooth delay could keep
        fx.stream(audio, block);
        const auto latency = static_cast<std::size_t>(fx.record->initialDelay);
        ASSERT_EQ(latency, 12u * 441u);
        ASSERT_EQ(played.size(), audio.size());
        for (std::size_t i = 0; i < latency; ++i)
            ASSERT_EQ(played[i], 0.0f) << i;
        for (std::size_t i = latency; i < played.size(); ++i)
            ASSERT_EQ(played[i], audio[i - latency]) << "block " << block << ", sample " << i;
    }
}

TEST(LiveCleanup, ChangingTheLookAheadWhilePlayingNeitherClicksNorLosesNorRepeatsANote)
{
    EventHost host;
    HostedEffect fx(host);
    cleanUp(fx, 200.0f);
    fx.resume();
    std::vector<float> played;
    fx.played = &played;
    // A steady tone, a second one joining it, the look-ahead changed every second while both
    // sound.
    std::vector<float> audio = sineTone(440.0, 4.0, kRate, 0.3);
    const std::vector<float> second = sineTone(659.26, 4.0, kRate, 0.3);
    for (std::size_t i = 22050; i < audio.size(); ++i)
        audio[i] += second[i - 22050];
    // It fades out at the end, so that the input itself never jumps.
    for (std::size_t i = 0; i < 441; ++i)
        audio[audio.size() - 1 - i] *= static_cast<float>(i) / 441.0f;
    const auto second1 = static_cast<std::ptrdiff_t>(kRate);
    fx.stream(std::vector<float>(audio.begin(), audio.begin() + second1), 512);
    int part = 1;
    for (const float lookAhead : { 50.0f, 0.0f, 250.0f }) {
        cleanUp(fx, lookAhead);
        fx.stream(std::vector<float>(audio.begin() + part * second1,
                      audio.begin() + (part + 1) * second1),
            512);
        ++part;
    }
    fx.stream(std::vector<float>(44100, 0.0f), 512);
    expectPairedNotes(host);
    EXPECT_FALSE(host.withStatus(0x90).empty());
    // A tone at 0.6 moves by at most 0.6 * 2 * pi * 659 / 44100 = 0.056 per sample; a jump
    // between two delays of it would move by up to 1.2.
    double largestStep = 0;
    for (std::size_t i = 1; i < played.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(double(played[i]) - played[i - 1]));
    EXPECT_LT(largestStep, 0.1);
}

TEST(LiveCleanup, StreamingAndChangingTheLookAheadDoNotAllocate)
{
    EventHost host;
    HostedEffect fx(host);
    cleanUp(fx, 250.0f);
    fx.resume();
    std::vector<float> audio = sineTone(440.0, 0.5, kRate);
    append(audio, sineTone(220.0, 0.5, kRate));
    fx.stream(audio, 256); // the buffers are made
    // Only the audio thread's calls are counted: the parameters change on the host's thread.
    std::size_t allocations = 0;
    auto play = [&](const std::vector<float>& samples) {
        tavi::test::AllocationCounter counter;
        fx.stream(samples, 256);
        allocations += counter.count();
    };
    play(audio);
    fx.record->setParameter(fx.record, kParamLookAhead, 0.2f);
    play(audio);
    fx.record->setParameter(fx.record, kParamCleanup, 0.0f);
    play(audio);
    fx.record->setParameter(fx.record, kParamCleanup, 1.0f);
    play(audio);
    play(std::vector<float>(256, 0.0f));
    EXPECT_EQ(allocations, 0u);
}

TEST(LiveCleanup, LookAheadValuesAreHeldToTheRangeAndNaNIsRefused)
{
    EventHost host;
    HostedEffect fx(host);
    cleanUp(fx, 100.0f);
    fx.record->setParameter(fx.record, kParamLookAhead, 7.0f);
    EXPECT_EQ(fx.record->getParameter(fx.record, kParamLookAhead), 1.0f);
    fx.record->setParameter(fx.record, kParamLookAhead, -1.0f);
    EXPECT_EQ(fx.record->getParameter(fx.record, kParamLookAhead), 0.0f);
    fx.record->setParameter(fx.record, kParamLookAhead, 0.4f);
    fx.record->setParameter(fx.record, kParamLookAhead, std::nanf(""));
    EXPECT_EQ(fx.record->getParameter(fx.record, kParamLookAhead), 0.4f);
    fx.record->setParameter(fx.record, kParamCleanup, std::nanf(""));
    EXPECT_EQ(fx.record->getParameter(fx.record, kParamCleanup), 1.0f);
}

} // namespace
