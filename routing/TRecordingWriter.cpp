#include "routing/TRecordingWriter.h"

#include "midifile/MidiNames.h"
#include "midifile/TransMid.h"
#include "notes/TFStream.h"
#include "notes/TNotes.h"
#include "routing/TRTRecording.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

TRecordingWriter::TRecordingWriter(TRTRecording& recording, FailureReport report)
    : recording(recording)
    , report(std::move(report))
{
    batch.reserve(TRTRecording::kInitialReserve);
    worker = std::thread([this] { run(); });
}

TRecordingWriter::~TRecordingWriter()
{
    Shutdown();
}

void TRecordingWriter::Shutdown()
{
    if (!worker.joinable())
        return;
    Wait();
    stopping.store(true);
    wake.release();
    worker.join();
}

bool TRecordingWriter::claim(State as) noexcept
{
    int expected = idle;
    return state.compare_exchange_strong(expected, as, std::memory_order_acquire);
}

void TRecordingWriter::release()
{
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        state.store(idle, std::memory_order_release);
    }
    idleChanged.notify_all();
}

bool TRecordingWriter::HandOver(const char* fileName, unsigned long sampleRate) noexcept
{
    if (stopping.load() || !claim(handedOver))
        return false;
    std::int64_t origin = 0;
    if (!recording.TakeRecordedArray(batch, origin)) {
        // Nothing to write. Waiters poll as well as wait, so a state set back here without
        // the notification (which would need the mutex) is still seen.
        state.store(idle, std::memory_order_release);
        return false;
    }
    jobOrigin = origin;
    jobSampleRate = sampleRate;
    std::size_t length = fileName ? strnlen(fileName, kFileNameSize - 1) : 0;
    if (length > 0)
        std::memcpy(jobFileName, fileName, length);
    jobFileName[length] = '\0';
    jobReady.store(true, std::memory_order_release);
    wake.release();
    return true;
}

void TRecordingWriter::RequestRoom() noexcept
{
    if (!roomRequested.exchange(true))
        wake.release();
}

void TRecordingWriter::Wait()
{
    std::unique_lock<std::mutex> lock(idleMutex);
    while (state.load(std::memory_order_acquire) != idle)
        idleChanged.wait_for(lock, std::chrono::milliseconds(5));
}

bool TRecordingWriter::WriteNow(const char* fileName, unsigned long sampleRate)
{
    {
        std::unique_lock<std::mutex> lock(idleMutex);
        while (!claim(writingHere))
            idleChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
    std::int64_t origin = 0;
    bool ok = true;
    if (recording.TakeRecordedArray(batch, origin))
        ok = writeBatch(origin, fileName, sampleRate);
    release();
    return ok;
}

bool TRecordingWriter::writeBatch(
    std::int64_t origin, const char* fileName, unsigned long sampleRate)
{
    bool ok = false;
    bool wrote = false;
    std::string error;
    try {
        ok = WriteMidiFile(batch, origin, fileName, sampleRate, &wrote, &error);
    } catch (const std::exception& e) {
        ok = false; // out of memory while converting: keep the recording like any failure
        error = std::string("Cannot convert the recording for <") + fileName + ">. (" + e.what()
            + ")";
    }
    if (!ok) {
        std::lock_guard<std::mutex> lock(failureMutex);
        lastFailure = error;
    }
    if (ok) {
        batch.clear(); // keeps its room: the next spare
    } else {
        const std::size_t room = std::max(batch.capacity(), TRTRecording::kInitialReserve);
        recording.RestoreRecordedArray(batch, origin);
        batch.reserve(room);
    }
    lastSucceeded.store(ok);
    if (wrote)
        filesWritten.fetch_add(1);
    return ok;
}

bool TRecordingWriter::WriteMidiFile(const TMidiMessageArray& messages, std::int64_t origin,
    const char* fileName, unsigned long sampleRate, bool* wroteFile, std::string* error)
{
    if (wroteFile)
        *wroteFile = false;
    if (messages.empty())
        return true;
    if (!fileName || !*fileName) {
        if (error)
            *error = "The recording has no file name.";
        return false;
    }
    TNotes notes;
    notes.Copyright = CopyrightMsg;
    messages.append2TNotes(notes, 1, sampleRate, origin);
    if (notes.GetAllNotes().empty())
        return true;
    std::string reason;
    bool ok = TFStream::SaveWith(
        fileName, [&notes](TBaseStream& stream) { Notes::transmid(notes, stream, true); }, reason);
    if (ok && wroteFile)
        *wroteFile = true;
    if (!ok && error)
        *error = reason;
    return ok;
}

std::string TRecordingWriter::LastFailure() const
{
    std::lock_guard<std::mutex> lock(failureMutex);
    return lastFailure;
}

void TRecordingWriter::run()
{
    for (;;) {
        wake.acquire();
        if (roomRequested.exchange(false))
            recording.MakeRoom();
        if (jobReady.exchange(false, std::memory_order_acquire)) {
            const bool written = writeBatch(jobOrigin, jobFileName, jobSampleRate);
            // Nobody waits for a hand-over: a failure is told from here, before the name in
            // the job can be reused.
            if (!written && report)
                report(jobFileName, LastFailure());
            release();
        }
        if (stopping.load() && state.load() == idle)
            return;
    }
}
