#include "routing/TVSTMIDIOut.h"

#include "routing/TNoteRecorder.h"
#include "tests/routing/RoutingFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using tavi::test::TFakeDetector;
using tavi::test::TFakeHost;

namespace {

// An effect in miniature: a fake detector, the recorder and the host output wired as the
// effect wires them, fed in host blocks. A silent block resets the detector as the effect's
// suspend does.
struct HostOutputSetup {
    TFakeDetector detector;
    TFakeHost host;
    TNoteRecorder recorder;
    TVSTMIDIOut* out = new TVSTMIDIOut(&host);

    HostOutputSetup()
    {
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        recorder.active = true;
        recorder.addListener(out);
        out->Open();
        host.events.clear();
    }

    // One block with sound: the detector consumes it, then the effect counts it.
    void block(long samples)
    {
        detector.Feed(samples);
        host.samplesProcessed += samples;
    }

    // A silent block: the effect suspends (resets the detector, closes and resyncs the host
    // output, stops the recorder) and reopens on the next sound.
    void silence()
    {
        detector.Reset();
        out->Close();
        out->ResyncPosition();
        recorder.OnWaveStopped();
        out->Open();
    }
};

// Latency of exactly `samples` samples at 44.1 kHz through the recorder's single-precision
// conversion.
float latencyMlscFor(int samples)
{
    return (samples + 0.5f) / 44.1f;
}

} // namespace

TEST(TVSTMIDIOut, NoteInFirstFrameOfSecondBlockIsDatedInsideThatBlock)
{
    HostOutputSetup s;
    s.detector.latencyMlsc[45] = latencyMlscFor(300);
    ASSERT_EQ(s.recorder.GetNoteLatency(45), 300);

    s.block(512); // frame 1 ends at 441
    s.detector.states[45] = true;
    s.block(512); // frame 2 ends at 882, inside the second block
    ASSERT_EQ(s.host.events.size(), 1u);
    EXPECT_EQ(s.host.events[0].word, 0x644590UL);
    EXPECT_EQ(s.host.events[0].deltaFrames, 882 - 512 - 300);
}

TEST(TVSTMIDIOut, LatencyReachingBackBeforeTheBlockGivesNegativeOffset)
{
    HostOutputSetup s;
    s.detector.latencyMlsc[45] = latencyMlscFor(1000);
    s.block(512);
    s.detector.states[45] = true;
    s.block(512);
    ASSERT_EQ(s.host.events.size(), 1u);
    EXPECT_EQ(s.host.events[0].deltaFrames, 882 - 512 - 1000);
}

TEST(TVSTMIDIOut, AttachingSendsProgramChangeUndated)
{
    TFakeHost host;
    TNoteRecorder recorder;
    recorder.SetMidiInstrument(5);
    host.samplesProcessed = 12345;
    recorder.addListener(new TVSTMIDIOut(&host));
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].word, 0x05C0UL);
    EXPECT_EQ(host.events[0].deltaFrames, 0);
}

TEST(TVSTMIDIOut, PositionCountsFramesWhileClosed)
{
    HostOutputSetup s;
    s.out->Close();
    for (int i = 0; i < 10; ++i)
        s.block(512);
    EXPECT_EQ(s.out->GetPosition(), 11 * 441);
    s.out->Open();
    s.detector.states[45] = true;
    s.block(512); // frame 12 ends at 5292 in the block starting at 5120
    ASSERT_EQ(s.host.events.size(), 1u);
    EXPECT_EQ(s.host.events[0].deltaFrames, 12 * 441 - 5120);
}

TEST(TVSTMIDIOut, OpenAndCloseSendTheSoundingNotes)
{
    HostOutputSetup s;
    s.out->Close();
    s.detector.states[1] = s.detector.states[2] = s.detector.states[3] = true;
    s.block(441);
    s.host.events.clear();
    s.out->Open();
    ASSERT_EQ(s.host.events.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(midiStatus(s.host.events[i].word), 0x90);
    s.out->Close();
    ASSERT_EQ(s.host.events.size(), 6u);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(midiStatus(s.host.events[i].word), 0x80);
}

// Each silent gap resets the detector in the middle of a frame. The note's absolute date
// (block start + deltaFrames) must stay where the detector really decided it: at the end of
// its frame counted from the last reset.
TEST(TVSTMIDIOut, DatesStayExactAfterManySilenceGaps)
{
    for (int gaps : { 0, 1, 20 }) {
        HostOutputSetup s;
        long consumed = 0;
        for (int g = 0; g < gaps; ++g) {
            s.block(700); // one frame and a partial one
            consumed += 700;
            s.silence();
        }
        const long start = consumed;
        s.block(512);
        s.detector.states[45] = true;
        s.block(512);
        consumed += 1024;
        ASSERT_EQ(s.host.events.size(), 1u) << gaps;
        const auto& e = s.host.events[0];
        EXPECT_EQ(e.blockStart + e.deltaFrames, start + 882) << gaps << " gaps";
        EXPECT_EQ(e.deltaFrames, 882 - 512) << gaps << " gaps";
        EXPECT_EQ(s.host.samplesProcessed, consumed);
    }
}

TEST(TVSTMIDIOut, OffsetsStayRightPastTwoToThe32Samples)
{
    HostOutputSetup s;
    const std::int64_t far = (std::int64_t(1) << 32) + 1000;
    s.host.samplesProcessed = far;
    s.out->ResyncPosition();
    s.detector.Reset();
    s.detector.states[45] = true;
    s.block(512);
    ASSERT_EQ(s.host.events.size(), 1u);
    EXPECT_EQ(s.host.events[0].deltaFrames, 441);
    EXPECT_EQ(s.out->GetPosition(), far + 441);
}

TEST(TVSTMIDIOut, FramesDoNotAllocate)
{
    HostOutputSetup s;
    tavi::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        s.detector.states[i % 84] = !s.detector.states[i % 84];
        s.block(512);
    }
    s.silence();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_GT(s.host.events.size(), 50u);
}
