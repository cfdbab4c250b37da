#include "routing/TVSTMIDIOut.h"

#include "routing/IHostMidiSink.h"
#include "routing/TNoteRecorder.h"

namespace {

// The low 32 bits of a sample position: event offsets are computed in 32-bit arithmetic, so
// they stay right when the 64-bit counts pass 2^32 samples.
std::uint32_t low32(std::int64_t value) noexcept
{
    return static_cast<std::uint32_t>(value);
}

} // namespace

TVSTMIDIOut::TVSTMIDIOut(IHostMidiSink* effect) noexcept
    : effect(effect)
{ }

void TVSTMIDIOut::NoteOn(int note) noexcept
{
    if (recorder)
        sendNote(recorder->midiMsgItems[note].noteOn, recorder->GetNoteOnLatency(note));
}

void TVSTMIDIOut::NoteOff(int note) noexcept
{
    if (recorder)
        sendNote(recorder->midiMsgItems[note].noteOff, recorder->GetNoteLatency(note));
}

void TVSTMIDIOut::process() noexcept
{
    if (recorder)
        position += recorder->frameLength;
    TmtNoteOut::process();
}

void TVSTMIDIOut::processMidiMessage(unsigned long word) noexcept
{
    if (effect)
        effect->sendMidiToHost(word, 0);
}

std::int32_t TVSTMIDIOut::getNoteOffset() const noexcept
{
    if (!effect)
        return 0;
    return static_cast<std::int32_t>(low32(position) - low32(effect->getSamplesProcessed()));
}

void TVSTMIDIOut::ResyncPosition() noexcept
{
    if (!effect)
        return;
    TNoteRecorder* r = recorder;
    if (r)
        r->EnterCS();
    position = effect->getSamplesProcessed();
    if (r)
        r->LeaveCS();
}

void TVSTMIDIOut::sendNote(unsigned long word, int latencySamples) noexcept
{
    if (word == 0 || !effect)
        return;
    const auto latency = static_cast<std::uint32_t>(latencySamples);
    const auto delay = static_cast<std::uint32_t>(effect->getOutputLatency());
    const std::int32_t deltaFrames = static_cast<std::int32_t>(
        low32(position) - low32(effect->getSamplesProcessed()) - latency + delay);
    effect->sendMidiToHost(word, deltaFrames);
}
