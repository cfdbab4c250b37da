/*
 * Tests TNoteRecorder. It checks the table of prepared note-on and note-off words for detector
 * notes 0 to 83 (keys 24 to 107), and how transpose, channel, volume and instrument rewrite that
 * table. It checks which calls a change makes listeners receive at the next frame, listener
 * ownership and autostart, and that frames and setters do not allocate. Frames are driven by the
 * fake detector's Frame(), which calls the recorder's OnFrameProcessed.
 */
#include "routing/TNoteRecorder.h"

#include "tests/routing/RoutingFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using tavi::test::TFakeDetector;
using tavi::test::TLoggingSink;
using tavi::test::TSinkCall;

namespace {

// A recorder bound to a fake detector, active, with one open logging sink attached.
struct RecorderSetup {
    // Defaults: 84 notes at 44,100 Hz, 10 ms frames.
    TFakeDetector detector;
    TNoteRecorder recorder;
    TLoggingSink* sink = new TLoggingSink;

    RecorderSetup()
    {
        // Frames reach the recorder only through this handler pointer.
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        // Frames before `active` is set produce nothing (see the test further down).
        recorder.active = true;
        recorder.addListener(sink);
        sink->Open();
        // Drops the program change sent on attach, so each test sees only what it causes.
        sink->calls.clear();
    }
};

unsigned long noteOnWord(int channel, int key, int velocity)
{
    // Status in the low byte, key in the second, velocity in the third.
    return midiWord(0x90 | channel, key, velocity);
}

} // namespace

TEST(TNoteRecorder, MessageTableCoversKeys24To107)
{
    RecorderSetup s;
    EXPECT_EQ(s.recorder.noteCount, 84);
    // Index 0 is key 24. 0x644590 is velocity 100, key 69 and note-on on channel 0; the matching
    // note-off has no velocity byte.
    EXPECT_EQ(s.recorder.midiMsgItems[0].noteOn, noteOnWord(0, 24, 100));
    EXPECT_EQ(s.recorder.midiMsgItems[45].noteOn, 0x644590UL);
    EXPECT_EQ(s.recorder.midiMsgItems[45].noteOff, 0x4580UL);
    EXPECT_EQ(s.recorder.midiMsgItems[83].noteOff, midiWord(0x80, 107));
}

TEST(TNoteRecorder, TranspositionMasksKeysOutside0To127)
{
    const struct {
        int transpose;
        int zeroItem; // its key leaves 0-127
        int validItem; // its neighbour's key is still valid
        int validKey;
    } cases[] = {
        { 21, 83, 82, 127 },
        { -25, 0, 1, 0 },
    };
    for (const auto& c : cases) {
        RecorderSetup s;
        s.recorder.SetTranspose(c.transpose);
        EXPECT_EQ(s.recorder.midiMsgItems[c.zeroItem].noteOn, 0UL) << c.transpose;
        EXPECT_EQ(s.recorder.midiMsgItems[c.zeroItem].noteOff, 0UL) << c.transpose;
        EXPECT_EQ(midiData1(s.recorder.midiMsgItems[c.validItem].noteOn), c.validKey);
    }
}

TEST(TNoteRecorder, VelocityAndProgramAreMaskedToSevenBits)
{
    RecorderSetup s;
    // 128 keeps only its low seven bits, so the velocity becomes 0.
    s.recorder.SetMidiVolume(128);
    EXPECT_EQ(midiData2(s.recorder.midiMsgItems[45].noteOn), 0);
    // 200 & 0x7F = 72 = 0x48, so the word is program 0x48 on channel 0.
    s.recorder.SetMidiInstrument(200);
    EXPECT_EQ(s.recorder.GetMidiInstrumentMessage(), 0x48C0UL);
    s.recorder.SetMidiChannel(1);
    // The channel set before applies to the program change word: 0xC1.
    s.recorder.SetMidiInstrument(5);
    EXPECT_EQ(s.recorder.GetMidiInstrumentMessage(), 0x05C1UL);
}

TEST(TNoteRecorder, ChannelChangeEndsOldNotesThenSendsProgramThenRestarts)
{
    RecorderSetup s;
    s.detector.states[45] = true;
    s.detector.Frame();
    ASSERT_EQ(s.sink->calls.size(), 1u);
    s.sink->calls.clear();

    // The setter only records the change; the calls below come from the next frame.
    s.recorder.SetMidiChannel(1);
    s.detector.Frame();

    const auto& calls = s.sink->calls;
    // The order is stop, the old note's off on channel 0, the program change on channel 1, then
    // the note restarted on channel 1.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, TSinkCall::Stopped);
    EXPECT_EQ(calls[1].kind, TSinkCall::Off);
    EXPECT_EQ(calls[1].word, 0x4580UL); // the old channel
    EXPECT_EQ(calls[2].kind, TSinkCall::Message);
    EXPECT_EQ(calls[2].word, 0x00C1UL);
    EXPECT_EQ(calls[3].kind, TSinkCall::On);
    EXPECT_EQ(calls[3].word, 0x644591UL); // restarted on the new channel
}

TEST(TNoteRecorder, SameSettingAgainDoesNothing)
{
    RecorderSetup s;
    s.detector.states[45] = true;
    s.detector.Frame();
    s.sink->calls.clear();

    // Setting the current values again changes nothing, so the next frame sends no calls and note
    // 45 stays sounding.
    s.recorder.SetMidiChannel(0);
    s.recorder.SetMidiVolume(100);
    s.recorder.SetTranspose(0);
    s.recorder.SetTransposeMidiChannelVolume(0, 0, 100);
    s.recorder.SetMidiInstrument(0);
    s.detector.Frame();
    EXPECT_TRUE(s.sink->calls.empty());
    EXPECT_TRUE(s.recorder.prevState[45]);
}

TEST(TNoteRecorder, CombinedSetterResetsOnceWithoutProgramChange)
{
    RecorderSetup s;
    s.detector.states[45] = true;
    s.detector.Frame();
    s.sink->calls.clear();

    // Transpose, channel and velocity change together: one stop and one restart, with no program
    // change.
    s.recorder.SetTransposeMidiChannelVolume(12, 2, 64);
    s.detector.Frame();
    const auto& calls = s.sink->calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, TSinkCall::Stopped);
    EXPECT_EQ(calls[1].word, 0x4580UL);
    // 69 + 12 = 81, on channel 2 with velocity 64.
    EXPECT_EQ(calls[2].word, noteOnWord(2, 81, 64));
}

TEST(TNoteRecorder, InstrumentChangeLetsNotesSoundOn)
{
    RecorderSetup s;
    s.detector.states[45] = true;
    s.detector.Frame();
    s.sink->calls.clear();
    s.recorder.SetMidiInstrument(5);
    s.detector.Frame();
    // Only the program change is sent; the sounding note gets no off and no new on.
    ASSERT_EQ(s.sink->calls.size(), 1u);
    EXPECT_EQ(s.sink->calls[0].kind, TSinkCall::Message);
    EXPECT_EQ(s.sink->calls[0].word, 0x05C0UL);
}

TEST(TNoteRecorder, FramesBeforeActiveProduceNothing)
{
    TFakeDetector detector;
    TNoteRecorder recorder;
    auto* sink = new TLoggingSink;
    detector.FrameHandler = &recorder;
    recorder.Init(&detector);
    recorder.addListener(sink);
    sink->Open();
    sink->calls.clear();

    detector.states[45] = true;
    detector.Frame();
    EXPECT_TRUE(sink->calls.empty());
    // The inactive frame did not even record the note as sounding, so the first active frame
    // reports it as a new note-on.
    EXPECT_FALSE(recorder.prevState[45]);

    recorder.active = true;
    detector.Frame();
    ASSERT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(sink->calls[0].kind, TSinkCall::On);
}

TEST(TNoteRecorder, LatencyIsZeroBeforeInitThenInSamples)
{
    TFakeDetector detector;
    TNoteRecorder recorder;
    detector.latencyMlsc[10] = 30.0f;
    EXPECT_EQ(recorder.GetNoteLatency(10), 0);
    recorder.Init(&detector);
    // 30 ms × 44,100 / 1000 = 1323 samples; before Init there is no detector and the latency is 0.
    EXPECT_EQ(recorder.GetNoteLatency(10), 1323); // 30 ms at 44.1 kHz
}

// A detector without note states, without intensities or with no notes leaves noteCount at 0, and
// a frame then reads neither array.
TEST(TNoteRecorder, InitWithoutUsableDetectorLeavesNoNotes)
{
    TFakeDetector noStates;
    noStates.NoteStates = nullptr;
    TFakeDetector noLevels;
    noLevels.NoteIntensities = nullptr;
    TFakeDetector noNotes(44100, 0);
    for (INoteDetector* d : { static_cast<INoteDetector*>(&noStates),
             static_cast<INoteDetector*>(&noLevels), static_cast<INoteDetector*>(&noNotes) }) {
        TNoteRecorder recorder;
        recorder.Init(d);
        EXPECT_EQ(recorder.noteCount, 0);
        recorder.active = true;
        recorder.OnFrameProcessed(); // must not touch a missing array
    }
    TNoteRecorder recorder;
    // No detector at all has the same result.
    recorder.Init(nullptr);
    EXPECT_EQ(recorder.noteCount, 0);
    EXPECT_EQ(recorder.GetNoteLatency(0), 0);
}

TEST(TNoteRecorder, AttachingSendsProgramChangeAndIgnoresNullAndDuplicates)
{
    TNoteRecorder recorder;
    recorder.SetMidiChannel(3);
    recorder.SetMidiInstrument(7);
    auto* sink = new TLoggingSink;
    // A null listener is ignored.
    recorder.addListener(nullptr);
    recorder.addListener(sink);
    // Attaching the same sink twice keeps one entry and sends one program change, 0x07C3: program
    // 7 on channel 3.
    recorder.addListener(sink);
    ASSERT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(sink->calls[0].word, 0x07C3UL);
    EXPECT_EQ(recorder.GetListeners().size(), 1u);
    EXPECT_EQ(sink->GetNoteRecorder(), &recorder);
}

// Destroying the recorder destroys the two listeners still attached, including the autostart one.
// A removed listener is not destroyed, and its recorder pointer is cleared.
TEST(TNoteRecorder, DestructionDestroysAttachedListenersOnly)
{
    int destroyed = 0;
    auto* kept = new TLoggingSink(&destroyed);
    {
        TNoteRecorder recorder;
        recorder.addListener(new TLoggingSink(&destroyed));
        recorder.addAutoStartListener(new TLoggingSink(&destroyed));
        recorder.addListener(kept);
        recorder.removeListener(kept);
        EXPECT_EQ(kept->GetNoteRecorder(), nullptr);
        // Removing null has no effect.
        recorder.removeListener(nullptr);
    }
    EXPECT_EQ(destroyed, 2);
    kept->Destroy();
    EXPECT_EQ(destroyed, 3);
}

TEST(TNoteRecorder, AutostartOpensItsListenersOnTheFirstSoundingFrameOnly)
{
    TFakeDetector detector;
    TNoteRecorder recorder;
    detector.FrameHandler = &recorder;
    recorder.Init(&detector);
    recorder.active = true;
    auto* sink = new TLoggingSink;
    recorder.addAutoStartListener(sink);
    // Drops the program change sent on attach.
    sink->calls.clear();

    detector.Frame(); // silence: autostart armed but not yet fired
    EXPECT_FALSE(sink->IsOpened());
    recorder.SetAutoStartEnable(true);
    // Armed, but a silent frame does not fire.
    detector.Frame();
    EXPECT_FALSE(sink->IsOpened());

    detector.states[30] = true;
    detector.Frame();
    EXPECT_TRUE(sink->IsOpened());
    // The sink opens before the frame compares note states, so note 30 arrives as a note-on in the
    // same frame.
    ASSERT_EQ(sink->calls.size(), 1u); // opened before the frame's comparison: one note-on
    EXPECT_EQ(sink->calls[0].kind, TSinkCall::On);
    EXPECT_TRUE(recorder.autoStartFired);

    sink->Close();
    detector.Frame();
    // A second sounding frame after Close does not reopen the sink until autostart is armed again.
    EXPECT_FALSE(sink->IsOpened()); // fired once; not again until re-armed
    recorder.SetAutoStartEnable(true);
    detector.Frame();
    EXPECT_TRUE(sink->IsOpened());
}

TEST(TNoteRecorder, ResetStopsListenersAndClearsPreviousState)
{
    RecorderSetup s;
    s.detector.states[3] = s.detector.states[50] = true;
    s.detector.Frame();
    s.sink->calls.clear();
    s.recorder.OnWaveStopped();
    // A stop marker first, then note-offs in note order, 3 before 50.
    ASSERT_EQ(s.sink->calls.size(), 3u);
    EXPECT_EQ(s.sink->calls[1].note, 3);
    EXPECT_EQ(s.sink->calls[2].note, 50);
    EXPECT_FALSE(s.recorder.prevState[3]);
    EXPECT_TRUE(s.sink->IsOpened()); // listeners stay open
}

TEST(TNoteRecorder, FramesDoNotAllocate)
{
    RecorderSetup s;
    // Counting starts after setup, so only frames, setters and the stop are counted.
    tavi::test::AllocationCounter counter;
    for (int frame = 0; frame < 200; ++frame) {
        // Toggles one note per frame, so every frame sends exactly one change.
        s.detector.states[frame % 84] = !s.detector.states[frame % 84];
        s.detector.Frame();
    }
    s.recorder.SetMidiChannel(4);
    s.recorder.SetMidiInstrument(9);
    s.recorder.OnWaveStopped();
    EXPECT_EQ(counter.count(), 0u);
}
