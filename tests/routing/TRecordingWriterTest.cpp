/*
 * Tests that the writer turns a recording into a Standard MIDI File and leaves the recording in
 * the right state. Each test drives a recorder on a fake detector with the recording attached,
 * calls WriteNow, and reads the file back with the mido-based reader. A successful write empties
 * the recording, and the next file starts at that recording's own beginning. A failed write keeps
 * the messages, so a later write holds them on one timeline. A write that fails part way leaves
 * the old file untouched.
 */
#include "routing/TRecordingWriter.h"

#include "routing/TNoteRecorder.h"
#include "routing/TRTRecording.h"
#include "tests/routing/RecordingFileFixture.h"
#include "tests/routing/RoutingFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tavi::test::readMidiWithMido;
using tavi::test::TFakeDetector;
using tavi::test::TReadMidi;

namespace {

// Detector index whose note the written file shows as key 69.
constexpr int kA4 = 45;

// A recorder on a hand-driven detector (44.1 kHz, frames of 10 ms) with the recording attached,
// and a writer for it.
class TRecordingWriterTest : public ::testing::Test {
protected:
    TRecordingWriterTest()
    {
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        recorder.active = true;
        recording = new TRTRecording; // owned by the recorder
        recorder.addListener(recording);
        writer = std::make_unique<TRecordingWriter>(*recording);
        for (float& level : detector.levels)
            level = 0.5f;
        // The folder name carries the process id so concurrent test processes keep apart, and
        // remove_all first clears what an earlier run with the same id left.
        dir = fs::temp_directory_path() / ("tavi-writer-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "out.mid").string();
    }
    // The writer goes before the folder, so the folder is removed only once nothing of the writer
    // remains.
    ~TRecordingWriterTest() override
    {
        writer.reset();
        fs::remove_all(dir);
    }

    // Every state is cleared before the listed ones are set, so a note missing from the list ends
    // in that frame.
    void frames(int count, std::initializer_list<int> sounding = {})
    {
        for (int i = 0; i < count; ++i) {
            for (bool& s : detector.states)
                s = false;
            for (int note : sounding)
                detector.states[note] = true;
            detector.Frame();
        }
    }

    // A note for `length` frames, then `rest` frames of nothing.
    void phrase(int note, int length, int rest)
    {
        recording->Open();
        frames(length, { note });
        frames(rest);
        recording->Close();
    }

    // Reads the whole file as raw bytes so that two versions of it can be compared byte for byte.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TFakeDetector detector;
    TNoteRecorder recorder;
    TRTRecording* recording = nullptr;
    std::unique_ptr<TRecordingWriter> writer;
    fs::path dir;
    std::string file;
};

TEST_F(TRecordingWriterTest, NothingRecordedWritesNothingAndSucceeds)
{
    EXPECT_TRUE(writer->WriteNow(file.c_str(), 44100));
    // A recording that holds only the program change also counts as nothing to write: the call
    // succeeds, creates no file and leaves FilesWritten at 0.
    recording->Open(); // records the program change only
    frames(5);
    recording->Close();
    EXPECT_TRUE(writer->WriteNow(file.c_str(), 44100));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(writer->FilesWritten(), 0);
}

TEST_F(TRecordingWriterTest, WrittenFileHoldsTheNotesAndEmptiesTheRecording)
{
    recording->Open();
    frames(100, { kA4 });
    // At 10 ms a frame, 100 frames are 1 s, so the second note starts after 1 s + 2 s = 3.0 s and
    // its 50 frames last 0.5 s.
    frames(200); // two seconds without notes
    frames(50, { kA4 + 2 });
    frames(10);
    recording->Close();
    ASSERT_TRUE(writer->WriteNow(file.c_str(), 44100));
    EXPECT_TRUE(recording->GetRecordedArray().empty());
    EXPECT_EQ(writer->FilesWritten(), 1);

    TReadMidi midi = readMidiWithMido(file);
    ASSERT_TRUE(midi.ok) << midi.error;
    ASSERT_EQ(midi.notes.size(), 2u);
    EXPECT_EQ(midi.notes[0].key, 69);
    EXPECT_EQ(midi.notes[0].velocity, 100);
    EXPECT_NEAR(midi.notes[0].start, 0.0, 0.01);
    EXPECT_NEAR(midi.notes[0].duration, 1.0, 0.01);
    EXPECT_EQ(midi.notes[1].key, 71);
    EXPECT_NEAR(midi.notes[1].start, 3.0, 0.01);
    EXPECT_NEAR(midi.notes[1].duration, 0.5, 0.01);
    EXPECT_EQ(midi.copyright, std::vector<std::string> { "Created with TAVI VST plugin" });

    // The next recording starts at its own beginning and replaces the file.
    frames(100);
    // The 100 silent frames before this phrase do not show in the new file: its note is checked at
    // 0.0 s.
    phrase(kA4 + 4, 30, 10);
    ASSERT_TRUE(writer->WriteNow(file.c_str(), 44100));
    midi = readMidiWithMido(file);
    ASSERT_EQ(midi.notes.size(), 1u);
    EXPECT_EQ(midi.notes[0].key, 73);
    EXPECT_NEAR(midi.notes[0].start, 0.0, 0.01);
}

TEST_F(TRecordingWriterTest, FailedWriteKeepsTheRecordingForTheNextWrite)
{
    phrase(kA4, 50, 50);
    // The parent folder does not exist, so the write cannot open the file; the empty path fails
    // too, and neither failure empties the recording.
    const std::string unwritable = (dir / "missing-folder" / "out.mid").string();
    EXPECT_FALSE(writer->WriteNow(unwritable.c_str(), 44100));
    EXPECT_FALSE(writer->LastWriteSucceeded());
    EXPECT_FALSE(writer->WriteNow("", 44100));
    EXPECT_FALSE(recording->GetRecordedArray().empty());

    phrase(kA4 + 2, 50, 10); // recorded after the failure
    ASSERT_TRUE(writer->WriteNow(file.c_str(), 44100));
    TReadMidi midi = readMidiWithMido(file);
    ASSERT_TRUE(midi.ok) << midi.error;
    ASSERT_EQ(midi.notes.size(), 2u);
    EXPECT_EQ(midi.notes[0].key, 69);
    EXPECT_NEAR(midi.notes[0].start, 0.0, 0.01);
    EXPECT_EQ(midi.notes[1].key, 71);
    // The first phrase spans 50 + 50 frames, which is 1.0 s, so the second note at 1.0 s proves
    // both phrases share one timeline.
    EXPECT_NEAR(midi.notes[1].start, 1.0, 0.01); // one timeline across the failed write
}

TEST_F(TRecordingWriterTest, GoodOldFileSurvivesAWriteThatFailsPartWay)
{
    phrase(kA4, 50, 10);
    ASSERT_TRUE(writer->WriteNow(file.c_str(), 44100));
    const std::string good = contents(file);
    // The good file must be larger than the 40-byte limit set below, so the next write really hits
    // the limit.
    ASSERT_GT(good.size(), 60u);

    // Writes beyond 40 bytes fail (EFBIG) for this process, even for root.
    for (int i = 0; i < 40; ++i)
        phrase(kA4 + 1 + i % 20, 5, 5);
    // With SIGXFSZ ignored, going past the size limit makes the write fail with EFBIG instead of
    // ending the process; the default is restored afterwards.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, which keeps the hard limit and lets the saved value be set
    // back.
    small.rlim_cur = 40;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = writer->WriteNow(file.c_str(), 44100);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(file), good);
    // Only out.mid may remain in the folder, so a failed write must not leave another file behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "out.mid") << "left behind: " << entry.path();
    EXPECT_FALSE(recording->GetRecordedArray().empty());
    ASSERT_TRUE(writer->WriteNow(file.c_str(), 44100));
    // The first phrase was already written and removed from the recording, so exactly the 40 later
    // phrases are in the file.
    EXPECT_EQ(readMidiWithMido(file).notes.size(), 40u);
}

} // namespace
