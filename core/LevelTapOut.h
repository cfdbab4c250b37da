#pragma once

#include "core/LevelTap.h"
#include "routing/TNoteOut.h"

#include <cstdint>

class TRealTimeTS107;
class TVSTMIDIOut;

// The recorder listener that feeds a level tap. It reads only: the notes the effect sends
// are not changed by it. Its frame position is the host MIDI output's, which the recorder
// processes before it (the host output is the first listener), so levels and MIDI events
// are dated alike.
class TLevelTapOut : public TmtNoteOut {
public:
    // Any thread. `detector` and `hostOut` must outlive the listener.
    // `energies` are the resonators' energies of the frame the recorder sees.
    TLevelTapOut(const TaviLevelTap& tap, const TRealTimeTS107* detector, const float* energies,
        const TVSTMIDIOut* hostOut) noexcept;

    void NoteOn(int) noexcept override { }
    void NoteOff(int) noexcept override { }
    // One frame: inside the recorder's lock on the audio thread; allocates nothing.
    void process() noexcept override;

private:
    static constexpr int kMaxNotes = 128;
    TaviLevelTap tap;
    const TRealTimeTS107* detector;
    const float* energies;
    const TVSTMIDIOut* hostOut;
    std::int32_t latency[kMaxNotes] = {};
    float latencySelectivity = -1.0f; // the selectivity the latencies were computed for
    int latencyCount = 0;
};
