/*
 * Tests the writer with the audio side on its own thread. There, phrases are recorded and handed
 * over with HandOver, which must not allocate, and a worker writes them, while Wait and Shutdown
 * let a test continue once the worker is done. Files are checked with countNoteOns, a small
 * Standard MIDI File parser. The tests check four things: a single hand-over is written, every
 * phrase lands in exactly one file despite concurrent WriteNow calls and failing writes, Shutdown
 * waits for a pending write and refuses later hand-overs, and room requests grow the arrays.
 */
#include "routing/TRecordingWriter.h"

#include "routing/TNoteRecorder.h"
#include "routing/TRTRecording.h"
#include "tests/routing/RoutingFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using tavi::test::TFakeDetector;

namespace {

constexpr int kA4 = 45;

// Counts the note-ons (velocity above 0) of a Standard MIDI File; -1 when it is not one.
int countNoteOns(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be32 = [&](std::size_t i) {
        // Reads four bytes at index i as a big-endian 32-bit number.
        return (b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3];
    };
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd")
        return -1;
    int count = 0;
    // The header tag and length take 8 bytes, then the header's own length follows, so in a usual
    // file with a 6-byte header the first track starts at 14.
    std::size_t at = 8 + std::size_t(be32(4));
    while (at + 8 <= b.size()) {
        if (std::string(b.begin() + long(at), b.begin() + long(at) + 4) != "MTrk")
            return -1;
        // A track's end is its 8-byte chunk header plus its length; a track reaching past the file
        // makes the result -1.
        const std::size_t end = at + 8 + std::size_t(be32(at + 4));
        if (end > b.size())
            return -1;
        std::size_t i = at + 8;
        unsigned char status = 0;
        // Variable-length quantity: seven bits per byte, high bit set while more bytes follow,
        // never reading past the track; 0x81 0x00 gives 128.
        auto varlen = [&]() {
            std::uint32_t v = 0;
            while (i < end) {
                unsigned char c = b[i++];
                v = (v << 7) | (c & 0x7F);
                if (!(c & 0x80))
                    break;
            }
            return v;
        };
        while (i < end) {
            // The delta time is read only to skip it.
            varlen();
            // A data byte here means running status: the previous status byte applies again.
            if (b[i] & 0x80)
                status = b[i++];
            // Meta event: skip its type byte, then its length-prefixed data.
            if (status == 0xFF) {
                ++i;
                i += varlen();
            } else if (status == 0xF0 || status == 0xF7) {
                i += varlen();
            } else {
                const unsigned kind = status & 0xF0;
                // Program change and channel pressure carry one data byte, every other channel
                // message two.
                const int size = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                // b[i + 1] is the velocity; a note-on with velocity 0 ends a note and is not
                // counted.
                if (kind == 0x90 && b[i + 1] > 0)
                    ++count;
                i += std::size_t(size);
            }
        }
        at = end;
    }
    return count;
}

class TRecordingWriterThreadsTest : public ::testing::Test {
protected:
    TRecordingWriterThreadsTest()
    {
        detector.FrameHandler = &recorder;
        recorder.Init(&detector);
        recorder.active = true;
        recording = new TRTRecording;
        recorder.addListener(recording);
        writer = std::make_unique<TRecordingWriter>(*recording);
        for (float& level : detector.levels)
            level = 0.5f;
        dir = fs::temp_directory_path() / ("tavi-writer-threads-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TRecordingWriterThreadsTest() override
    {
        writer.reset();
        fs::remove_all(dir);
    }

    // What the audio thread does for one phrase: frames with one note, then the stop at
    // silence (close the recording) and the hand-over.
    void phrase(int note)
    {
        recording->Open();
        for (int i = 0; i < 6; ++i) {
            // The note sounds in the first four frames and is silent in the last two, so each
            // phrase records one note-on and its note-off before Close.
            detector.states[note] = i < 4;
            detector.Frame();
        }
        recording->Close();
    }

    int notesInFiles() const
    {
        int total = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            total += countNoteOns(entry.path().string());
        return total;
    }

    TFakeDetector detector;
    TNoteRecorder recorder;
    TRTRecording* recording = nullptr;
    std::unique_ptr<TRecordingWriter> writer;
    fs::path dir;
};

TEST_F(TRecordingWriterThreadsTest, HandOverNeitherAllocatesNorWaitsAndTheWorkerWrites)
{
    const std::string file = (dir / "out.mid").string();
    // The counter starts after the phrase, so it covers only the hand-over.
    std::thread audio([&] {
        phrase(kA4);
        tavi::test::AllocationCounter counter;
        EXPECT_TRUE(writer->HandOver(file.c_str(), 44100));
        EXPECT_EQ(counter.count(), 0u);
    });
    audio.join();
    // Wait returns once the worker has written the handed-over file, so the file can be read here.
    writer->Wait();
    EXPECT_EQ(countNoteOns(file), 1);
    EXPECT_TRUE(recording->GetRecordedArray().empty());
}

TEST_F(TRecordingWriterThreadsTest, NoNoteIsLostOrWrittenTwiceAcrossConcurrentWrites)
{
    // The audio thread hands over after every phrase (refused while a write runs: the phrase
    // then goes with a later write), every fourth time to a folder that does not exist (the
    // write fails and the messages go back to the recording). The user-interface thread writes
    // at the same time. Each write goes to a file of its own, so the files together must hold
    // every phrase exactly once.
    constexpr int kPhrases = 60;
    std::atomic<bool> done { false };
    std::size_t audioAllocations = 0;
    std::thread audio([&] {
        tavi::test::AllocationCounter counter;
        // A stack buffer filled by snprintf names the file without the allocations a std::string
        // would need on this thread.
        char name[256];
        for (int i = 0; i < kPhrases; ++i) {
            phrase(kA4 + i % 12);
            if (i % 4 == 3)
                std::snprintf(name, sizeof name, "%s/missing/a%d.mid", dir.c_str(), i);
            else
                std::snprintf(name, sizeof name, "%s/a%d.mid", dir.c_str(), i);
            // The result is ignored: a refused hand-over leaves the phrase in the recording for a
            // later write.
            writer->HandOver(name, 44100);
            // The audio thread only asks; the growing is left to the writer's side.
            if (recording->NeedsRoom())
                writer->RequestRoom();
        }
        audioAllocations = counter.count();
        done = true;
    });
    int written = 0;
    // Each user-interface write uses a new name, so no file overwrites another and the files can
    // be added up.
    while (!done) {
        const std::string name = (dir / ("ui" + std::to_string(written++) + ".mid")).string();
        writer->WriteNow(name.c_str(), 44100);
    }
    audio.join();
    writer->Wait();
    // The last write collects whatever no earlier write took, so the sum over all files must equal
    // the phrase count exactly.
    ASSERT_TRUE(writer->WriteNow((dir / "last.mid").c_str(), 44100));
    EXPECT_EQ(notesInFiles(), kPhrases);
    EXPECT_EQ(audioAllocations, 0u);
}

TEST_F(TRecordingWriterThreadsTest, ShutdownWaitsForAPendingWrite)
{
    const std::string file = (dir / "pending.mid").string();
    // Two hundred phrases make one large hand-over whose write is likely still running when
    // Shutdown is called.
    for (int i = 0; i < 200; ++i)
        phrase(kA4 + i % 24);
    std::thread audio([&] { EXPECT_TRUE(writer->HandOver(file.c_str(), 44100)); });
    audio.join();
    // Shutdown must return only after the pending write, since the file is read straight after it.
    writer->Shutdown();
    EXPECT_EQ(countNoteOns(file), 200);
    EXPECT_FALSE(writer->HandOver(file.c_str(), 44100)); // refused after shutdown
}

TEST_F(TRecordingWriterThreadsTest, WorkerMakesRoomBeforeTheArraysFill)
{
    // Capacity before any phrase, to compare with capacity after the requests.
    const std::size_t before = recording->PendingCapacity() + recording->RecordedCapacity();
    std::thread audio([&] {
        for (int i = 0; i < 600; ++i) {
            phrase(kA4);
            if (recording->NeedsRoom())
                writer->RequestRoom();
        }
    });
    audio.join();
    writer->Wait();
    // A larger total shows that at least one room request was carried out before Wait returned.
    EXPECT_GT(recording->PendingCapacity() + recording->RecordedCapacity(), before);
}

} // namespace
