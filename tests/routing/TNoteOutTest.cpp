/*
 * Tests TmtNoteOut through a logging sink attached to a recorder that a fake detector drives frame
 * by frame. A closed sink emits nothing. Open starts whatever notes the recorder holds as
 * sounding, and Close ends them. Frames send only the changes seen at frame ends, and a wave stop
 * ends sounding notes once.
 */
#include "routing/TNoteOut.h"

#include "routing/TNoteRecorder.h"
#include "tests/routing/RoutingFixture.h"

#include <gtest/gtest.h>

using tavi::test::TFakeDetector;
using tavi::test::TLoggingSink;
using tavi::test::TSinkCall;

namespace {

// The recorder destroys listeners still attached when it is destroyed, so `sink` is never deleted
// here.
struct SinkSetup {
    TFakeDetector detector;
    TNoteRecorder recorder;
    TLoggingSink* sink = new TLoggingSink;

    SinkSetup()
    {
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        recorder.active = true;
        recorder.addListener(sink);
        // Drops the program change that attaching sends.
        sink->calls.clear();
    }

    // Lists the detector note numbers of all logged calls of one kind, in call order.
    std::vector<int> notes(TSinkCall::Kind kind) const
    {
        std::vector<int> result;
        for (const auto& c : sink->calls)
            if (c.kind == kind)
                result.push_back(c.note);
        return result;
    }
};

} // namespace

TEST(TNoteOut, ClosedSinkEmitsNothing)
{
    SinkSetup s;
    s.detector.states[45] = true;
    s.detector.Frame();
    s.recorder.OnWaveStopped();
    // Neither the frame nor the stop reaches a sink that was never opened.
    EXPECT_TRUE(s.sink->calls.empty());
    EXPECT_FALSE(s.sink->IsOpened());
}

TEST(TNoteOut, OpeningWhileNotesSoundStartsThemAtOnceAndClosingEndsThem)
{
    SinkSetup s;
    s.detector.states[10] = s.detector.states[45] = s.detector.states[70] = true;
    s.detector.Frame();
    s.sink->Open();
    // Open sends note-ons for every note the recorder holds as sounding, in ascending note order.
    EXPECT_EQ(s.notes(TSinkCall::On), (std::vector<int> { 10, 45, 70 }));
    s.sink->Open(); // already open: nothing again
    EXPECT_EQ(s.sink->calls.size(), 3u);

    s.detector.states[45] = false;
    s.detector.Frame();
    // Removes note 45's off from the frame, so what remains below comes only from Close.
    s.sink->calls.clear();
    s.sink->Close();
    EXPECT_EQ(s.notes(TSinkCall::Off), (std::vector<int> { 10, 70 }));
    EXPECT_FALSE(s.sink->IsOpened());
}

TEST(TNoteOut, FramesEmitOnlyChangesAtFrameEnds)
{
    SinkSetup s;
    s.sink->Open();
    const bool frames[][3] = {
        { true, false, false },
        { true, true, false },
        { false, true, false },
        { false, false, false },
    };
    for (const auto& f : frames) {
        for (int i = 0; i < 3; ++i)
            s.detector.states[20 + i] = f[i];
        s.detector.Frame();
    }
    // Note 22 sounded only between two frame ends (never set at one): never seen.
    const auto& c = s.sink->calls;
    // Changes only: note 20 starts, note 21 starts, note 20 ends, then note 21 ends.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(c[0].kind == TSinkCall::On && c[0].note == 20);
    EXPECT_TRUE(c[1].kind == TSinkCall::On && c[1].note == 21);
    EXPECT_TRUE(c[2].kind == TSinkCall::Off && c[2].note == 20);
    EXPECT_TRUE(c[3].kind == TSinkCall::Off && c[3].note == 21);
}

TEST(TNoteOut, StopEndsNotesOnceAndTheNextFrameResumes)
{
    SinkSetup s;
    s.sink->Open();
    s.detector.states[5] = true;
    s.detector.Frame();
    // The first stop ends note 5 and marks the sink stopped; the second finds it already stopped.
    s.recorder.OnWaveStopped();
    s.recorder.OnWaveStopped(); // already stopped: nothing more
    EXPECT_EQ(s.notes(TSinkCall::Off), (std::vector<int> { 5 }));
    EXPECT_TRUE(s.sink->IsStopped());
    // The stop cleared the recorder's previous state, so the still-set note counts as a new start,
    // and the sink is no longer stopped.
    s.detector.Frame(); // previous state was cleared: the note starts again
    EXPECT_EQ(s.notes(TSinkCall::On), (std::vector<int> { 5, 5 }));
    EXPECT_FALSE(s.sink->IsStopped());
}

// With no recorder there are no notes to start, so Open and Close only change the flag.
TEST(TNoteOut, OpenWithoutActiveRecorderOnlyMarksOpen)
{
    TLoggingSink lone;
    lone.Open();
    EXPECT_TRUE(lone.IsOpened());
    EXPECT_TRUE(lone.calls.empty());
    lone.Close();
    EXPECT_FALSE(lone.IsOpened());
}
