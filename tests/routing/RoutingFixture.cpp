/*
 * Implements the test doubles. The detector counts fed samples down a frame-length countdown and
 * calls its frame handler each time it reaches zero. The sink appends one TSinkCall per call it
 * receives, then lets the TmtNoteOut base do the real Stop and Destroy. The host counts every word
 * it is sent and logs it with the current block start.
 */
#include "tests/routing/RoutingFixture.h"

#include "engine/INoteHandler.h"
#include "routing/TNoteRecorder.h"

namespace tavi::test {

TFakeDetector::TFakeDetector(int sampleRate, int notes, int a440Index)
{
    NotesCount = notes;
    SampleRate = sampleRate;
    // Frames are 10 ms: 441 samples at 44,100 Hz.
    FrameLength = sampleRate / 100;
    A440Index = a440Index;
    // The detector interface points at this object's own arrays, so a test writes `states` and the
    // recorder reads it as the detector's note states.
    NoteStates = states;
    NoteIntensities = levels;
    frameCountdown = FrameLength;
}

void TFakeDetector::OnDataReceived(void*, unsigned long byteCount) noexcept
{
    // Two bytes per sample: 882 bytes make one frame at 44,100 Hz.
    Feed(static_cast<long>(byteCount / 2));
}

void TFakeDetector::Feed(long samples) noexcept
{
    for (long i = 0; i < samples; ++i) {
        // The countdown carries over between calls, so several short feeds add up to a frame just
        // as one long feed does.
        if (--frameCountdown == 0) {
            frameCountdown = FrameLength;
            Frame();
        }
    }
}

void TFakeDetector::Frame() noexcept
{
    if (FrameHandler)
        FrameHandler->OnFrameProcessed();
}

void TFakeDetector::Reset() noexcept
{
    frameCountdown = FrameLength;
    for (bool& s : states)
        s = false;
}

float TFakeDetector::GetLatencyMlscForNote(int note) const noexcept
{
    return note >= 0 && note < 128 ? latencyMlsc[note] : 0.0f;
}

TLoggingSink::TLoggingSink(int* destroyed)
    : destroyed(destroyed)
{
    // Reserved up front so logging does not allocate during tests that count allocations, up to
    // 4096 calls.
    calls.reserve(4096);
}

void TLoggingSink::NoteOn(int note) noexcept
{
    // Logs the word the recorder holds for this note at the moment of the call, so a test can
    // check which channel, key and velocity it would use; 0 when the sink has no recorder.
    calls.push_back({ TSinkCall::On, note, recorder ? recorder->midiMsgItems[note].noteOn : 0 });
}

void TLoggingSink::NoteOff(int note) noexcept
{
    calls.push_back({ TSinkCall::Off, note, recorder ? recorder->midiMsgItems[note].noteOff : 0 });
}

void TLoggingSink::Stop() noexcept
{
    // Logged only when the base Stop will actually stop an open, still running output, and before
    // the note-offs the base then sends.
    if (opened && !stopped)
        calls.push_back({ TSinkCall::Stopped, -1, 0 });
    TmtNoteOut::Stop();
}

void TLoggingSink::processMidiMessage(unsigned long word) noexcept
{
    calls.push_back({ TSinkCall::Message, -1, word });
}

void TLoggingSink::Destroy() noexcept
{
    if (destroyed)
        ++*destroyed;
    TmtNoteOut::Destroy();
}

TFakeHost::TFakeHost()
{
    events.reserve(4096);
}

void TFakeHost::sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept
{
    ++sent;
    // `sent` counts even when `keep` is false, so threaded tests can count without touching the
    // vector.
    if (keep)
        events.push_back({ word, deltaFrames, samplesProcessed });
}

} // namespace tavi::test
