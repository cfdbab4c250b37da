#include "core/LevelTapOut.h"

#include "engine/TRealTimeTS107.h"
#include "routing/TNoteRecorder.h"
#include "routing/TVSTMIDIOut.h"

#include <algorithm>

TLevelTapOut::TLevelTapOut(
    const TaviLevelTap& tap, const TRealTimeTS107* detector, const float* energies,
    const TVSTMIDIOut* hostOut) noexcept
    : tap(tap)
    , detector(detector)
    , energies(energies)
    , hostOut(hostOut)
{ }

void TLevelTapOut::process() noexcept
{
    const TNoteRecorder* r = recorder;
    if (!r || !tap.frame || !hostOut || !r->noteLevel || !r->noteState || !detector || !energies)
        return;
    const int count = std::min({ r->noteCount, detector->NotesCount, kMaxNotes });
    // The latencies follow the selectivity (and the rate, fixed while frames run).
    const float selectivity = detector->Selectivity.load(std::memory_order_relaxed);
    if (selectivity != latencySelectivity || count != latencyCount) {
        for (int note = 0; note < count; ++note)
            latency[note] = r->GetNoteLatency(note);
        latencySelectivity = selectivity;
        latencyCount = count;
    }
    const TaviLevelFrame frame { hostOut->getNoteOffset(), count, r->noteLevel,
        energies, r->noteState, latency };
    tap.frame(tap.context, frame);
}
