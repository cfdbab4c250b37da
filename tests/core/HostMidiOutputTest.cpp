// The host MIDI output as a host sees it: the effect created as the entry function creates
// it, driven through its record, with a host callback that keeps every MIDI event it receives
// together with the block it arrived in.

#include "routing/TVSTMIDIOut.h"
#include "tests/core/EventHostFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using tavi::test::append;
using tavi::test::EventHost;
using tavi::test::HostedEffect;

std::vector<float> tone(double hz, double seconds, double amplitude = 0.5)
{
    return tavi::test::sineTone(hz, seconds, 44100.0, amplitude);
}

TEST(HostMidiOutput, AttachingSendsTheProgramChangeAtTheStartOfTheFirstBlock)
{
    EventHost host;
    HostedEffect fx(host);
    EXPECT_TRUE(host.events.empty()) << "nothing reaches a host outside processing";
    fx.resume();
    fx.stream(std::vector<float>(512, 0.0f), 512);
    const auto programs = host.withStatus(0xC0);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].status, 0xC0);
    EXPECT_EQ(programs[0].data1, 0);
    EXPECT_EQ(programs[0].block, 0);
    EXPECT_EQ(programs[0].deltaFrames, 0);
}

TEST(HostMidiOutput, ToneGivesOneNoteOnWithParameterVelocityThenANoteOff)
{
    for (bool exact : { false, true }) {
        EventHost host;
        HostedEffect fx(host);
        if (exact)
            fx.askExactDates();
        char velocity[] = "90";
        ASSERT_EQ(fx.dispatch(effString2Parameter, 2, 0, velocity), 1);
        fx.resume();
        std::vector<float> audio = tone(440.0, 0.6);
        append(audio, std::vector<float>(22050, 1e-3f)); // quiet but not digital silence
        fx.stream(audio, 512);

        const auto ons = host.withStatus(0x90);
        const auto offs = host.withStatus(0x80);
        ASSERT_EQ(ons.size(), 1u) << exact;
        ASSERT_EQ(offs.size(), 1u) << exact;
        EXPECT_EQ(ons[0].data1, 69);
        EXPECT_EQ(ons[0].data2, 90);
        EXPECT_GE(ons[0].block, 0) << "sent inside processReplacing";
        const int latency = fx.effect->getRecorder().GetNoteLatency(45);
        if (exact) {
            // The event sits at the end of the frame that decided the note, minus the note's
            // latency, wherever that falls.
            EXPECT_EQ((ons[0].position() + latency) % 441, 0);
            EXPECT_LT(std::llabs(ons[0].position()), 44100 * 50 / 1000);
        } else {
            // Inside the block that carried it, as early as that block allows.
            EXPECT_GE(ons[0].deltaFrames, 0);
            EXPECT_LT(ons[0].deltaFrames, 512);
        }
        // The frame that decided the note ended inside the block that carried the event.
        EXPECT_LE(ons[0].blockStart, ons[0].position() + latency);
        EXPECT_GT(offs[0].position(), 26460 - 441); // after the tone stops
        EXPECT_EQ(offs[0].data1, 69);
    }
}

TEST(HostMidiOutput, SwitchingOutputOnWhileNotesSoundSendsThemWithTheNextBlock)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    std::vector<float> chord = tone(220.0, 0.5, 0.3);
    const std::vector<float> upper = tone(329.63, 0.5, 0.3);
    for (std::size_t i = 0; i < chord.size(); ++i)
        chord[i] += upper[i];
    fx.stream(std::vector<float>(512, 0.01f), 512); // sound: the effect resumes, output opens
    fx.effect->getHostMidiOut()->Close();
    fx.stream(chord, 512);
    EXPECT_TRUE(host.withStatus(0x90).empty());
    fx.effect->getHostMidiOut()->Open();
    EXPECT_TRUE(host.withStatus(0x90).empty()) << "not outside processing";
    const std::int64_t next = fx.blocks;
    fx.stream(std::vector<float>(512, 0.01f), 512);
    const auto ons = host.withStatus(0x90);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_EQ(ons[0].data1, 57);
    EXPECT_EQ(ons[1].data1, 64);
    for (const auto& on : ons) {
        EXPECT_EQ(on.block, next);
        EXPECT_EQ(on.deltaFrames, 0);
    }
}

// Each digital-silence gap suspends the effect in the middle of a frame: the detector drops
// its partial frame. A note after twenty gaps must be dated exactly as the same note without
// gaps (blocks line up with the gaps, so both runs decide on the same frame grid).
TEST(HostMidiOutput, DatesDoNotDriftAcrossSilenceGaps)
{
    std::int64_t offsetIntoTone[2] = { 0, 0 };
    for (int gaps : { 0, 20 }) {
        EventHost host;
        HostedEffect fx(host);
        fx.askExactDates();
        fx.resume();
        std::vector<float> audio;
        for (int g = 0; g < gaps; ++g) {
            append(audio, std::vector<float>(768, 0.01f)); // one frame and 327 samples of sound
            append(audio, std::vector<float>(1024, 0.0f)); // digital silence
        }
        const auto toneStart = static_cast<std::int64_t>(audio.size());
        append(audio, tone(440.0, 0.4));
        fx.stream(audio, 256);
        const auto ons = host.withStatus(0x90);
        ASSERT_EQ(ons.size(), 1u) << gaps;
        offsetIntoTone[gaps ? 1 : 0] = ons[0].position() - toneStart;
    }
    EXPECT_EQ(offsetIntoTone[1], offsetIntoTone[0]);
}

TEST(HostMidiOutput, HostSuspendEndsSoundingNotesAtTheNextBlock)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    fx.stream(tone(440.0, 0.3), 512);
    ASSERT_EQ(host.withStatus(0x90).size(), 1u);
    fx.suspend();
    EXPECT_TRUE(host.withStatus(0x80).empty()) << "not outside processing";
    fx.resume();
    const std::int64_t next = fx.blocks;
    fx.stream(std::vector<float>(512, 0.0f), 512);
    const auto offs = host.withStatus(0x80);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].data1, 69);
    EXPECT_EQ(offs[0].block, next);
    EXPECT_EQ(offs[0].deltaFrames, 0);
}

TEST(HostMidiOutput, StreamingDoesNotAllocate)
{
    EventHost host;
    HostedEffect fx(host);
    fx.resume();
    std::vector<float> audio = tone(440.0, 0.3);
    append(audio, std::vector<float>(44100 / 4, 0.0f));
    append(audio, tone(523.25, 0.3));
    fx.stream(std::vector<float>(512, 0.0f), 512); // the buffers are sized outside the count
    tavi::test::AllocationCounter counter;
    fx.stream(audio, 512);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_GE(host.withStatus(0x90).size(), 2u);
}

} // namespace
