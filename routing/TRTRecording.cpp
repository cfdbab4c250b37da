#include "routing/TRTRecording.h"

#include "routing/MidiMessage.h"
#include "routing/TNoteRecorder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned long kind(unsigned long message) noexcept
{
    return message & 0xF0;
}

// The fourth root as two square roots in double precision, rounded to single precision: the
// velocity scaling is specified to the bit in these precisions.
float fourthRoot(float x) noexcept
{
    return static_cast<float>(std::sqrt(std::sqrt(static_cast<double>(x))));
}

} // namespace

TRTRecording::TRTRecording()
{
    // Reserved here so that the first notes after construction never allocate on the audio
    // thread; MakeRoom() grows the arrays ahead of need later.
    pending.reserve(kInitialReserve);
    recorded.reserve(kInitialReserve);
}

std::int64_t TRTRecording::datedNow(int latency) const noexcept
{
    return std::max<std::int64_t>(0, position - latency);
}

void TRTRecording::NoteOn(int note) noexcept
{
    if (!recorder || note < 0 || note >= TNoteRecorder::kMaxNotes)
        return;
    const MidiMsgItem& words = recorder->midiMsgItems[note];
    if (words.noteOn == 0 || words.noteOff == 0)
        return;
    const std::int64_t start = datedNow(recorder->GetNoteOnLatency(note));
    NoteRec& rec = noteRecs[note];
    switch (rec.state) {
    case idle:
        rec.start = start;
        break;
    case ended:
        // Heard again after its dated end: the earlier note is complete. Heard again before
        // it: the earlier note simply goes on.
        if (start > rec.end) {
            if (rec.end > rec.start)
                appendNote(note, rec.start, rec.end);
            rec.start = start;
            startWord(note);
        }
        break;
    case sounding:
        break;
    }
    if (rec.state == idle)
        startWord(note);
    rec.state = sounding;
    peakLevel[note] = frameLevel[note];
}

void TRTRecording::NoteOff(int note) noexcept
{
    if (!recorder || note < 0 || note >= TNoteRecorder::kMaxNotes)
        return;
    const MidiMsgItem& words = recorder->midiMsgItems[note];
    if (words.noteOn == 0 || words.noteOff == 0)
        return;
    NoteRec& rec = noteRecs[note];
    if (rec.state == sounding) {
        rec.end = datedNow(recorder->GetNoteLatency(note));
        rec.state = ended;
    }
}

void TRTRecording::NoteEnd(int note) noexcept
{
    if (!recorder || note < 0 || note >= TNoteRecorder::kMaxNotes)
        return;
    NoteRec& rec = noteRecs[note];
    const MidiMsgItem& words = recorder->midiMsgItems[note];
    if (words.noteOn != 0 && words.noteOff != 0) {
        if (rec.state == sounding && position > rec.start)
            appendNote(note, rec.start, position); // cut where the recording stops
        else if (rec.state == ended && rec.end > rec.start)
            appendNote(note, rec.start, rec.end);
    }
    rec.state = idle;
}

void TRTRecording::startWord(int note) noexcept
{
    NoteRec& rec = noteRecs[note];
    rec.noteOn = recorder->midiMsgItems[note].noteOn;
    rec.velocityGiven = recorder->velocityGiven[note];
}

void TRTRecording::appendNote(int note, std::int64_t start, std::int64_t end) noexcept
{
    const NoteRec& rec = noteRecs[note];
    pending.push_back({ start, rec.noteOn, peakLevel[note], rec.velocityGiven });
    pending.push_back({ end, recorder->midiMsgItems[note].noteOff, peakLevel[note] });
    checkRoom();
}

void TRTRecording::process() noexcept
{
    if (!recorder)
        return;
    // The detector's levels as of this frame. NoteOn reads this copy, never the detector's
    // live array: Open() starts notes from another thread, while the detector may be writing
    // that array for the next frame.
    if (recorder->noteLevel) {
        const int count = std::min(recorder->noteCount, TNoteRecorder::kMaxNotes);
        std::copy(recorder->noteLevel, recorder->noteLevel + count, frameLevel);
    }
    if (!opened)
        return;
    processNotes();
    if (recorder->noteState && recorder->noteLevel) {
        for (int i = 0; i < recorder->noteCount; ++i)
            if (recorder->noteState[i] && recorder->noteLevel[i] > peakLevel[i])
                peakLevel[i] = recorder->noteLevel[i];
    }
    position += recorder->frameLength;
}

void TRTRecording::Stop() noexcept
{
    if (!recorder)
        return;
    for (int i = 0; i < recorder->noteCount; ++i)
        NoteEnd(i);

    float maxLevel = 1e-30f;
    for (const TNoteRecorderRecItem& item : pending)
        if (kind(item.message) == kMidiNoteOn && !item.velocityGiven && item.level > maxLevel)
            maxLevel = item.level;
    const float velocity = static_cast<float>(recorder->midiVolume & 0x7F);
    const float scale = velocity / fourthRoot(maxLevel);

    for (const TNoteRecorderRecItem& item : pending) {
        unsigned long message = item.message;
        if (kind(message) == kMidiNoteOn && !item.velocityGiven) {
            const float scaled = scale * fourthRoot(item.level);
            unsigned long v = 0;
            if (scaled >= 127.0f)
                v = 127;
            else if (scaled > 0.0f) // also false for NaN
                v = static_cast<unsigned long>(scaled);
            message = (message & 0xFFFF) | (v << 16);
        }
        append({ item.position, message });
    }
    pending.clear();
}

void TRTRecording::mtOpen() noexcept
{
    if (recorder && recorder->active && !opened) {
        std::fill(std::begin(noteRecs), std::end(noteRecs), NoteRec {});
        append({ position, recorder->GetMidiInstrumentMessage() });
    }
    TNoteOut::Open();
}

void TRTRecording::mtClose() noexcept
{
    if (!opened)
        return;
    opened = false;
    Stop();
}

void TRTRecording::processMidiMessage(unsigned long word) noexcept
{
    if (opened)
        append({ position, word });
}

void TRTRecording::RecordMidiMessage(unsigned long word) noexcept
{
    TNoteRecorder::ActiveLock hold(recorder);
    append({ position, word });
}

void TRTRecording::append(const TMidiMessageItem& item) noexcept
{
    recorded.push_back(item);
    checkRoom();
}

void TRTRecording::checkRoom() noexcept
{
    const bool low
        = pending.size() * 2 > pending.capacity() || recorded.size() * 2 > recorded.capacity();
    needsRoom.store(low, std::memory_order_relaxed);
}

void TRTRecording::MakeRoom()
{
    TNoteRecorder::ActiveLock hold(recorder);
    if (pending.size() * 2 > pending.capacity())
        pending.reserve(pending.capacity() * 2);
    if (recorded.size() * 2 > recorded.capacity())
        recorded.reserve(recorded.capacity() * 2);
    checkRoom();
}

void TRTRecording::ClearRecordedArray() noexcept
{
    TNoteRecorder::ActiveLock hold(recorder);
    recorded.clear();
    recordingStart = position;
    checkRoom();
}

void TRTRecording::SkipSamples(std::int64_t samples) noexcept
{
    TNoteRecorder::ActiveLock hold(recorder);
    if (opened && samples > 0)
        position += samples;
}

bool TRTRecording::TakeRecordedArray(TMidiMessageArray& spare, std::int64_t& origin) noexcept
{
    TNoteRecorder::ActiveLock hold(recorder);
    if (recorded.empty())
        return false;
    origin = recordingStart;
    spare.clear();
    recorded.swap(spare);
    recordingStart = position;
    checkRoom();
    return true;
}

void TRTRecording::RestoreRecordedArray(TMidiMessageArray& batch, std::int64_t origin)
{
    TNoteRecorder::ActiveLock hold(recorder);
    batch.insert(batch.end(), recorded.begin(), recorded.end());
    recorded.swap(batch);
    batch.clear();
    recordingStart = origin;
    checkRoom();
}
