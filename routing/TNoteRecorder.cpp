#include "routing/TNoteRecorder.h"

#include "engine/INoteDetector.h"
#include "routing/TNoteOut.h"

#include <algorithm>

namespace {

constexpr int kA4Key = 69;
// Room for every listener the effect attaches (host, recording, device) and a few more, so
// that attaching does not reallocate in the usual case.
constexpr std::size_t kListenerReserve = 8;

} // namespace

TNoteRecorder::TNoteRecorder()
{
    pInitCS(lock);
    listeners.reserve(kListenerReserve);
    autoStartListeners.reserve(kListenerReserve);
}

TNoteRecorder::~TNoteRecorder()
{
    noteCount = 0;
    active = false;
    // The listeners die before the lock: a listener's destructor may still ask for it.
    destroyListeners();
    pDeleteCS(lock);
}

void TNoteRecorder::Init(INoteDetector* d)
{
    if (!d)
        return;
    TCSLocker hold(lock);
    Reset();
    detector = d;
    noteState = nullptr;
    noteLevel = nullptr;
    noteVelocity = nullptr;
    noteAdvance = nullptr;
    noteCount = 0;
    noteState = d->NoteStates;
    if (!noteState)
        return;
    noteLevel = d->NoteIntensities;
    if (!noteLevel)
        return;
    noteVelocity = d->NoteVelocities;
    noteAdvance = d->NoteAdvances;
    a4Index = d->A440Index;
    if (d->NotesCount <= 0)
        return;
    frameLength = d->FrameLength;
    sampleRate = d->SampleRate;
    // The per-note tables hold 128 notes; a larger bank keeps its lowest 128.
    noteCount = std::min(d->NotesCount, kMaxNotes);
    RebuildMidiMsgItems();
}

void TNoteRecorder::OnFrameProcessed() noexcept
{
    if (!active)
        return;
    TCSLocker hold(lock);
    if (autoStartEnabled && !autoStartFired) {
        const bool anyOn = std::any_of(noteState, noteState + noteCount, [](bool s) { return s; });
        if (anyOn) {
            autoStartFired = true;
            autostartListeners();
        }
    }
    if (noteVelocity)
        applyVelocities();
    applyAdvances();
    processListeners();
    std::copy(noteState, noteState + noteCount, prevState);
}

void TNoteRecorder::applyVelocities() noexcept
{
    // The detector's velocity of a starting note, scaled by the recorder's MIDI volume.
    for (int i = 0; i < noteCount; ++i) {
        if (!noteState[i] || prevState[i])
            continue;
        velocityGiven[i] = noteVelocity[i] != 0 && midiMsgItems[i].noteOn != 0;
        if (!velocityGiven[i])
            continue;
        const int scaled = (noteVelocity[i] * (midiVolume & 0x7F) + 63) / 127;
        const auto velocity = static_cast<unsigned long>(scaled < 1 ? 1 : scaled);
        midiMsgItems[i].noteOn = (midiMsgItems[i].noteOn & 0xFFFF) | (velocity << 16);
    }
}

void TNoteRecorder::applyAdvances() noexcept
{
    for (int i = 0; i < noteCount; ++i)
        startAdvance[i]
            = noteAdvance && noteState[i] && !prevState[i] ? std::max(noteAdvance[i], 0) : 0;
}

void TNoteRecorder::SetMidiChannel(int channel) noexcept
{
    TCSLocker hold(lock);
    if (channel == midiChannel)
        return;
    Reset();
    midiChannel = channel;
    RebuildMidiMsgItems();
    processMidiListeners(GetMidiInstrumentMessage());
}

void TNoteRecorder::SetMidiVolume(int volume) noexcept
{
    TCSLocker hold(lock);
    if (volume == midiVolume)
        return;
    Reset();
    midiVolume = volume;
    RebuildMidiMsgItems();
}

void TNoteRecorder::SetTranspose(int semitones) noexcept
{
    TCSLocker hold(lock);
    if (semitones == transpose)
        return;
    Reset();
    transpose = semitones;
    RebuildMidiMsgItems();
}

void TNoteRecorder::SetTransposeMidiChannelVolume(int semitones, int channel, int volume) noexcept
{
    TCSLocker hold(lock);
    if (semitones == transpose && channel == midiChannel && volume == midiVolume)
        return;
    Reset();
    transpose = semitones;
    midiChannel = channel;
    midiVolume = volume;
    RebuildMidiMsgItems();
}

void TNoteRecorder::SetMidiInstrument(int program) noexcept
{
    // Held so that the program-change walk never meets a list being changed.
    TCSLocker hold(lock);
    if (program == midiInstrument)
        return;
    midiInstrument = program;
    processMidiListeners(GetMidiInstrumentMessage());
}

unsigned long TNoteRecorder::GetMidiInstrumentMessage() const noexcept
{
    return (static_cast<unsigned long>(midiChannel) & 0x0F)
        | ((static_cast<unsigned long>(midiInstrument) & 0x7F) << 8) | kMidiProgramChange;
}

void TNoteRecorder::RebuildMidiMsgItems() noexcept
{
    TCSLocker hold(lock);
    const unsigned long channel = static_cast<unsigned long>(midiChannel) & 0x0F;
    const unsigned long velocity = static_cast<unsigned long>(midiVolume) & 0x7F;
    for (int i = 0; i < noteCount; ++i) {
        const unsigned key = static_cast<unsigned>(kA4Key + transpose - a4Index + i);
        if (key > 127) {
            midiMsgItems[i] = MidiMsgItem {};
            continue;
        }
        midiMsgItems[i].noteOn = channel | kMidiNoteOn | (key << 8) | (velocity << 16);
        midiMsgItems[i].noteOff = channel | kMidiNoteOff | (key << 8);
    }
}

int TNoteRecorder::GetNoteLatency(int note) const noexcept
{
    if (!detector)
        return 0;
    const float latencyMlsc = detector->GetLatencyMlscForNote(note);
    return static_cast<int>(latencyMlsc * 0.001f * static_cast<float>(sampleRate));
}

int TNoteRecorder::GetNoteOnLatency(int note) const noexcept
{
    const int advance = note >= 0 && note < kMaxNotes ? startAdvance[note] : 0;
    return GetNoteLatency(note) + advance;
}

void TNoteRecorder::Reset() noexcept
{
    TCSLocker hold(lock);
    stopListeners();
    std::fill(prevState, prevState + noteCount, false);
    std::fill(std::begin(startAdvance), std::end(startAdvance), 0);
}

void TNoteRecorder::SetAutoStartEnable(bool on) noexcept
{
    TCSLocker hold(lock);
    autoStartEnabled = on;
    autoStartFired = false;
}

void TNoteRecorder::addListener(TNoteOut* l)
{
    if (!l)
        return;
    TCSLocker hold(lock);
    if (std::find(listeners.begin(), listeners.end(), l) != listeners.end())
        return;
    l->SetNoteRecorder(this);
    SetListenerState(l);
    listeners.push_back(l);
}

void TNoteRecorder::addAutoStartListener(TNoteOut* l)
{
    if (!l)
        return;
    TCSLocker hold(lock);
    autoStartListeners.push_back(l);
    addListener(l);
}

void TNoteRecorder::removeListener(TNoteOut* l) noexcept
{
    if (!l)
        return;
    TCSLocker hold(lock);
    eraseListener(autoStartListeners, l);
    eraseListener(listeners, l);
    l->SetNoteRecorder(nullptr);
}

void TNoteRecorder::SetListenerState(TNoteOut* l) noexcept
{
    l->processMidiMessage(GetMidiInstrumentMessage());
}

void TNoteRecorder::processMidiListeners(unsigned long word) noexcept
{
    TCSLocker hold(lock);
    for (TNoteOut* l : listeners)
        l->processMidiMessage(word);
}

void TNoteRecorder::processListeners() noexcept
{
    for (TNoteOut* l : listeners)
        l->process();
}

void TNoteRecorder::stopListeners() noexcept
{
    TCSLocker hold(lock);
    for (TNoteOut* l : listeners)
        l->Stop();
}

void TNoteRecorder::autostartListeners() noexcept
{
    for (TNoteOut* l : autoStartListeners)
        l->AutoStart();
}

std::vector<TNoteOut*> TNoteRecorder::GetListeners() const
{
    TCSLocker hold(lock);
    return listeners;
}

void TNoteRecorder::destroyListeners() noexcept
{
    std::vector<TNoteOut*> doomed;
    {
        TCSLocker hold(lock);
        doomed.swap(listeners);
        autoStartListeners.clear();
    }
    for (TNoteOut* l : doomed)
        l->Destroy();
}

void TNoteRecorder::eraseListener(std::vector<TNoteOut*>& list, TNoteOut* l) noexcept
{
    const auto it = std::find(list.begin(), list.end(), l);
    if (it != list.end())
        list.erase(it);
}
