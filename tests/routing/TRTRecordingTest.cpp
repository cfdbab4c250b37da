#include "routing/TRTRecording.h"

#include "routing/TNoteRecorder.h"
#include "tests/routing/RoutingFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

using tavi::test::TFakeDetector;

// Found by argument-dependent lookup, so it lives beside the item type.
void PrintTo(const TMidiMessageItem& item, std::ostream* out)
{
    *out << "{" << item.position << ", 0x" << std::hex << item.message << std::dec << "}";
}

namespace {

constexpr int kA4 = 45; // detector index of MIDI key 69
constexpr unsigned long kOnA4 = 0x644590; // note-on, key 69, velocity 100, channel 1
constexpr unsigned long kOffA4 = 0x4580;

// A recorder on a hand-driven detector (44.1 kHz, frames of 441 samples) with the recording as
// its only listener.
class TRTRecordingTest : public ::testing::Test {
protected:
    TRTRecordingTest()
    {
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        recorder.active = true;
        recording = new TRTRecording; // owned by the recorder once attached
        recorder.addListener(recording);
        for (float& level : detector.levels)
            level = 0.5f; // every note as loud as the loudest: velocity 100
    }

    // One frame in which exactly the given notes sound.
    void frame(std::initializer_list<int> sounding = {})
    {
        for (bool& s : detector.states)
            s = false;
        for (int note : sounding)
            detector.states[note] = true;
        detector.Frame();
    }
    void frames(int count, std::initializer_list<int> sounding = {})
    {
        for (int i = 0; i < count; ++i)
            frame(sounding);
    }

    std::vector<TMidiMessageItem> recorded() const
    {
        const TMidiMessageArray& array = recording->GetRecordedArray();
        return { array.begin(), array.end() };
    }

    TFakeDetector detector;
    TNoteRecorder recorder;
    TRTRecording* recording = nullptr;
};

TEST_F(TRTRecordingTest, RecordsOnlyWhileOpen)
{
    frames(3, { kA4 });
    recording->processMidiMessage(0x05C0);
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(recording->GetPosition(), 0);

    recording->RecordMidiMessage(0x07C0); // any state
    EXPECT_EQ(recorded(), (std::vector<TMidiMessageItem> { { 0, 0x07C0 } }));

    recording->Open(); // the current program change first
    frames(2);
    recording->processMidiMessage(0x05C0);
    EXPECT_EQ(recorded(),
        (std::vector<TMidiMessageItem> { { 0, 0x07C0 }, { 0, 0x00C0 }, { 882, 0x05C0 } }));
    EXPECT_EQ(recording->GetPosition(), 882);

    recording->Close();
    frames(2);
    recording->SkipSamples(1000);
    EXPECT_EQ(recording->GetPosition(), 882);
}

TEST_F(TRTRecordingTest, NoteHeldAcrossAStopIsCutAtTheStopPosition)
{
    detector.latencyMlsc[kA4] = 30.0f;
    const int latency = recorder.GetNoteLatency(kA4);
    ASSERT_GT(latency, 1000);
    recording->Open();
    frames(10);
    frames(6, { kA4 }); // starts in the frame that ends at 4410
    recorder.Reset(); // a stop: the note is still sounding
    EXPECT_EQ(recorded(),
        (std::vector<TMidiMessageItem> {
            { 0, 0xC0 }, { 4410 - latency, kOnA4 }, { 16 * 441, kOffA4 } }));
}

TEST_F(TRTRecordingTest, NoteHeardAgainAfterItsEndIsTwoNotes)
{
    detector.latencyMlsc[kA4] = 10.0f;
    const int latency = recorder.GetNoteLatency(kA4);
    recording->Open();
    frames(2);
    frames(2, { kA4 }); // on at 882
    frame(); // off at 1764
    frames(2, { kA4 }); // on at 2205
    frame(); // off at 3087
    recording->Close();
    EXPECT_EQ(recorded(),
        (std::vector<TMidiMessageItem> { { 0, 0xC0 }, { 882 - latency, kOnA4 },
            { 1764 - latency, kOffA4 }, { 2205 - latency, kOnA4 }, { 3087 - latency, kOffA4 } }));
}

TEST_F(TRTRecordingTest, NoteHeardAgainBeforeItsDatedEndGoesOn)
{
    // A latency of 25 ms dates both edges of the first short sound before the recording's
    // start, so the sound heard again starts "before" the first one ended: one note.
    detector.latencyMlsc[kA4] = 25.0f;
    const int latency = recorder.GetNoteLatency(kA4);
    ASSERT_GT(latency, 882);
    recording->Open();
    frame({ kA4 }); // on at 0, dated 0
    frame(); // off at 441, dated 0
    frame({ kA4 }); // on at 882, dated 0 again: not after the end
    frames(5); // off at 1323
    recording->Close();
    EXPECT_EQ(recorded(),
        (std::vector<TMidiMessageItem> { { 0, 0xC0 }, { 0, kOnA4 }, { 1323 - latency, kOffA4 } }));
}

TEST_F(TRTRecordingTest, VelocitiesAreScaledToTheLoudestNoteOfTheBatch)
{
    recording->Open();
    detector.levels[kA4] = 0.0016f;
    detector.levels[kA4 + 1] = 0.0001f;
    frames(3, { kA4, kA4 + 1 });
    frame();
    recording->Close();
    std::vector<TMidiMessageItem> items = recorded();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].message, 0x644590u); // 100
    EXPECT_EQ(items[2].message, 0x4580u); // note-offs keep velocity 0
    EXPECT_EQ(items[3].message, 0x324690u); // 50
    EXPECT_EQ(items[4].message, 0x4680u);
}

TEST_F(TRTRecordingTest, PeakLevelIsTheHighestWhileTheNoteSounds)
{
    recording->Open();
    detector.levels[kA4] = 0.0001f;
    detector.levels[kA4 + 1] = 0.0016f;
    frame({ kA4, kA4 + 1 });
    detector.levels[kA4] = 0.0016f; // kA4 grows as loud as the other
    frame({ kA4, kA4 + 1 });
    detector.levels[kA4] = 0.0f;
    frame();
    recording->Close();
    std::vector<TMidiMessageItem> items = recorded();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].message >> 16, 100u);
    EXPECT_EQ(items[3].message >> 16, 100u);
}

TEST_F(TRTRecordingTest, EachBatchIsScaledByItsOwnLoudestNote)
{
    recorder.SetMidiVolume(80);
    recording->Open();
    detector.levels[kA4] = 1.0f;
    frames(2, { kA4 });
    recorder.Reset(); // first batch: alone, so the loudest
    detector.levels[kA4] = 0.0001f;
    frames(2, { kA4 });
    recorder.Reset();
    std::vector<TMidiMessageItem> items = recorded();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].message >> 16, 80u);
    EXPECT_EQ(items[3].message >> 16, 80u);
}

TEST_F(TRTRecordingTest, OneSecondNoteBecomesTheDocumentsNote)
{
    recording->Open();
    detector.levels[kA4] = 1.0f;
    frames(100); // 0 .. 44100
    frames(100, { kA4 }); // on at 44100
    frame(); // off at 88200
    recording->Close();
    std::vector<TRecordedNote> notes = recording->GetRecordedArray().notesOnTracks(1, 44100);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (TRecordedNote { 22050, 44100, 45, -624, 0, 1, 1 }));
}

TEST_F(TRTRecordingTest, SkippedSamplesKeepPausesInTheTimeline)
{
    recording->Open();
    frames(2, { kA4 });
    frame(); // off at 882
    recording->SkipSamples(88200); // two seconds that never reached the detector
    frames(2, { kA4 }); // on at 882 + 441 + 88200
    frame();
    recording->Close();
    std::vector<TMidiMessageItem> items = recorded();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3].position - items[2].position, 441 + 88200);
}

TEST_F(TRTRecordingTest, HandOverAndRestoreKeepOneTimeline)
{
    recording->Open();
    frames(2, { kA4 });
    frame();
    recording->Close();
    ASSERT_EQ(recorded().size(), 3u);

    TMidiMessageArray spare;
    spare.reserve(TRTRecording::kInitialReserve);
    std::int64_t origin = -1;
    {
        tavi::test::AllocationCounter counter;
        ASSERT_TRUE(recording->TakeRecordedArray(spare, origin));
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_EQ(origin, 0);
    EXPECT_EQ(spare.size(), 3u);
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(recording->GetRecordingStart(), 1323);
    EXPECT_GE(recording->RecordedCapacity(), TRTRecording::kInitialReserve);
    TMidiMessageArray none;
    EXPECT_FALSE(recording->TakeRecordedArray(none, origin));

    // The write failed; meanwhile a second phrase was recorded.
    recording->Open();
    frames(2, { kA4 + 2 });
    frame();
    recording->Close();
    recording->RestoreRecordedArray(spare, 0);
    EXPECT_TRUE(spare.empty());
    EXPECT_EQ(recording->GetRecordingStart(), 0);
    std::vector<TRecordedNote> notes = recording->GetRecordedArray().notesOnTracks(1, 44100);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].begin, 0u);
    EXPECT_EQ(notes[1].begin, TMidiMessageArray::noteTime(1323, 0, 44100));
    EXPECT_EQ(notes[1].key, 69 + 2 - 24);

    recording->ClearRecordedArray();
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(recording->GetRecordingStart(), recording->GetPosition());
}

TEST_F(TRTRecordingTest, FramesAndStopsDoNotAllocateWhileThereIsRoom)
{
    recording->Open();
    tavi::test::AllocationCounter counter;
    for (int round = 0; round < 50; ++round) {
        frames(2, { kA4, kA4 + 12, kA4 - 12 });
        frame();
        if (round % 10 == 9)
            recorder.Reset();
    }
    recording->Close();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(recorded().size(), 1u + 50 * 6);
}

TEST_F(TRTRecordingTest, MakeRoomGrowsTheArraysBeforeTheyFill)
{
    recording->Open();
    while (!recording->NeedsRoom()) {
        frame({ kA4 });
        frame();
    }
    EXPECT_GT(recording->RecordedCapacity() + recording->PendingCapacity(), 0u);
    const std::size_t pendingBefore = recording->PendingCapacity();
    recording->MakeRoom();
    EXPECT_FALSE(recording->NeedsRoom());
    EXPECT_EQ(recording->PendingCapacity(), 2 * pendingBefore);
}

TEST_F(TRTRecordingTest, NotesWithoutWordsAreNeverRecorded)
{
    recorder.SetTranspose(30); // the top notes get keys above 127
    recording->Open();
    frames(2, { 83 });
    frame();
    recording->Close();
    EXPECT_EQ(recorded().size(), 1u); // the program change only
}

} // namespace
