#pragma once

#include "routing/TMidiMessageArray.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

class TRTRecording;

// Writes what a TRTRecording recorded as a Standard MIDI File, so that the audio thread never
// does disk I/O: the audio thread only hands the finished message array over (a swap with a
// spare array reserved in advance; no allocation, no waiting) and a worker thread that the
// writer owns converts and writes it. Other threads write on their own thread, in turn with the
// worker, and learn the outcome.
//
// One write at a time, in the order they were started. A write replaces the file through a
// temporary file in the same folder, renamed over the old file only when everything was written
// and flushed; a write that fails leaves the old file as it was and gives the messages back to
// the recording (in front of anything recorded since), so the next write holds them too.
//
// The worker also grows the recording's arrays ahead of need (MakeRoom) when asked, so that
// long performances do not allocate on the audio thread either.
class TRecordingWriter {
public:
    static constexpr std::size_t kFileNameSize = 512;
    // Told on the worker thread when a handed-over recording could not be written: the file
    // name and why (the system's reason), as LastFailure gives it.
    using FailureReport = std::function<void(const char* fileName, const std::string& error)>;

    // Starts the worker. Not on the audio thread. The recording must outlive the writer (or
    // Shutdown must be called before it goes).
    explicit TRecordingWriter(TRTRecording& recording, FailureReport report = {});
    // Shutdown().
    ~TRecordingWriter();
    TRecordingWriter(const TRecordingWriter&) = delete;
    TRecordingWriter& operator=(const TRecordingWriter&) = delete;

    // Audio thread (any thread that must not wait): hands the recording over to the worker,
    // which writes it to fileName (copied; cut at kFileNameSize - 1 bytes). Answers false, and
    // the recording stays where it is for the next write, when a write is still in progress or
    // there is nothing recorded. Never allocates, never waits.
    bool HandOver(const char* fileName, unsigned long sampleRate) noexcept;

    // Any thread but the audio thread: waits for a write in progress, then writes the recording
    // on this thread. Answers true when there was nothing to write, nothing but notes-less
    // messages, or the file was written; false when the file name is empty or the file could not
    // be written (the recording is kept).
    bool WriteNow(const char* fileName, unsigned long sampleRate);

    // Any thread but the audio thread: returns once no write is in progress.
    void Wait();

    // Audio thread: asks the worker to grow the recording's arrays. Never allocates or waits.
    void RequestRoom() noexcept;

    // Waits for a write in progress and stops the worker. Further hand-overs are refused and
    // WriteNow writes on the caller's thread. Not on the audio thread.
    void Shutdown();

    // Any thread: outcome of the latest write that had something to write, and how many files
    // were written so far. For tests and status.
    bool LastWriteSucceeded() const noexcept { return lastSucceeded.load(); }
    int FilesWritten() const noexcept { return filesWritten.load(); }
    // Any thread but the audio thread: why the latest failed write failed, a sentence that
    // names the file and gives the system's reason; empty before any failure.
    std::string LastFailure() const;

    // Converts messages (measured from origin) into a note document and writes it as a MIDI file
    // with the plug-in's copyright text. Same answers as WriteNow. Any thread but the audio
    // thread.
    // `error` (when given) gets the reason of a failure.
    static bool WriteMidiFile(const TMidiMessageArray& messages, std::int64_t origin,
        const char* fileName, unsigned long sampleRate, bool* wroteFile = nullptr,
        std::string* error = nullptr);

private:
    enum State : int { idle, handedOver, writingHere };

    void run();
    bool claim(State as) noexcept;
    void release();
    // Writes the batch in `batch` and puts the arrays back in order; on the claiming thread.
    bool writeBatch(std::int64_t origin, const char* fileName, unsigned long sampleRate);

    TRTRecording& recording;
    TMidiMessageArray batch; // the spare array, and the batch being written
    std::atomic<int> state { idle };
    std::atomic<bool> jobReady { false }; // the job below is complete
    std::atomic<bool> roomRequested { false };
    std::atomic<bool> stopping { false };
    std::atomic<bool> lastSucceeded { true };
    std::atomic<int> filesWritten { 0 };
    FailureReport report;
    mutable std::mutex failureMutex;
    std::string lastFailure; // under failureMutex

    // The job handed over by the audio thread (valid while state is handedOver).
    char jobFileName[kFileNameSize] = {};
    unsigned long jobSampleRate = 0;
    std::int64_t jobOrigin = 0;

    std::counting_semaphore<> wake { 0 };
    std::mutex idleMutex;
    std::condition_variable idleChanged;
    std::thread worker;
};
