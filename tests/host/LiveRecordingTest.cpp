// With the clean-up on, the plug-in's own recording holds the notes its other outputs get, on
// the input's timeline (the latency taken off): the same notes tavi convert writes from the
// events it receives, each within one analysis frame.

#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace {

using namespace tavi::test;

TEST(LiveRecording, HoldsTheNotesTheHostGetsOnTheInputsTimeline)
{
    for (const char* lookAhead : { "250", "60", "0" }) {
        ScratchFolder scratch;
        const std::string events = (scratch / "events.mid").string();
        const std::string recording = (scratch / "take.mid").string();
        const ProgramRun run = runTavi({ "convert", exampleAudio(), "-o", events, "--record",
            recording, "--normalize", "off", "--look-ahead", lookAhead });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        std::vector<ReadNote> heard = readMidiWithMido(events);
        std::vector<ReadNote> recorded = readMidiWithMido(recording);
        ASSERT_FALSE(heard.empty());
        ASSERT_EQ(recorded.size(), heard.size()) << lookAhead;
        const auto byOnset = [](const ReadNote& a, const ReadNote& b) {
            return std::tie(a.onset, a.key) < std::tie(b.onset, b.key);
        };
        std::sort(heard.begin(), heard.end(), byOnset);
        std::sort(recorded.begin(), recorded.end(), byOnset);
        for (std::size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(std::string(lookAhead) + " ms, note " + std::to_string(i));
            EXPECT_EQ(recorded[i].key, heard[i].key);
            // One frame, and the MIDI file's ticks (1/240 s).
            EXPECT_NEAR(recorded[i].onset, heard[i].onset, 0.0145);
            EXPECT_NEAR(recorded[i].offset, heard[i].offset, 0.0145);
        }
    }
}

TEST(LiveRecording, WithoutLookAheadDatesNotesWhereTheyStartedAsTheLongestLookAheadDoes)
{
    // The notes go out after the detector decided them; the early start dates them back.
    ScratchFolder scratch;
    const std::string events = (scratch / "events.mid").string();
    const std::string recording = (scratch / "take.mid").string();
    const ProgramRun late = runTavi(
        { "convert", exampleAudio(), "-o", events, "--normalize", "off", "--look-ahead", "250" });
    ASSERT_EQ(late.exitStatus, 0) << late.err;
    const ProgramRun live
        = runTavi({ "convert", exampleAudio(), "-o", (scratch / "unused.mid").string(), "--record",
            recording, "--normalize", "off", "--look-ahead", "0" });
    ASSERT_EQ(live.exitStatus, 0) << live.err;
    std::vector<ReadNote> planned = readMidiWithMido(events);
    std::vector<ReadNote> recorded = readMidiWithMido(recording);
    ASSERT_FALSE(planned.empty());
    ASSERT_EQ(recorded.size(), planned.size());
    const auto byOnset = [](const ReadNote& a, const ReadNote& b) {
        return std::tie(a.onset, a.key) < std::tie(b.onset, b.key);
    };
    std::sort(planned.begin(), planned.end(), byOnset);
    std::sort(recorded.begin(), recorded.end(), byOnset);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_EQ(recorded[i].key, planned[i].key);
        EXPECT_NEAR(recorded[i].onset, planned[i].onset, 0.0145);
    }
}

} // namespace
