#pragma once

#include "routing/TNoteOut.h"

#include <cstdint>

class IHostMidiSink;

// The host MIDI output: hands each note the recorder finds to the effect (IHostMidiSink) as one
// MIDI message, dated relative to the current host block at the end of the frame that found
// it, moved back by the detector's latency for that note. The effect collects them and
// delivers them to the host inside the block.
//
// `position` is the sample position of the end of the most recent analysis frame. It advances
// by one frame length per processed frame, open or closed, and is brought back in step with the
// effect's count of processed samples by ResyncPosition() whenever the detector is reset (a
// reset drops the detector's partial frame, whose samples the effect has already counted).
class TVSTMIDIOut : public TmtNoteOut {
public:
    // Any thread, not the audio thread. `effect` must outlive the sink.
    explicit TVSTMIDIOut(IHostMidiSink* effect) noexcept;

    // Inside the recorder's lock (see TNoteOut).
    void NoteOn(int note) noexcept override;
    void NoteOff(int note) noexcept override;
    void process() noexcept override;

    // Hands the word on undated (deltaFrames 0), open or not. Any thread.
    void processMidiMessage(unsigned long word) noexcept override;

    // Offset, inside the current host block, of the end of the current frame.
    std::int32_t getNoteOffset() const noexcept;

    // Makes the next frame end one frame length after the samples processed so far. Call
    // right after the detector was reset, on the thread that resets it.
    void ResyncPosition() noexcept;

    // Any thread, for tests.
    std::int64_t GetPosition() const noexcept { return position; }

private:
    // Sends the word dated `latencySamples` before the current frame's end.
    void sendNote(unsigned long word, int latencySamples) noexcept;

    IHostMidiSink* effect; // not owned
    std::int64_t position = 0;
};
