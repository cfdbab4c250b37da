// The re-attack rule: a key struck again while it still sounds keeps the detector's note on,
// so the second strike is lost. The key's own level shows it: it dips and rises again.

#include "cleanup/NoteCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// A rise counts when it happens within this many frames after the dip.
constexpr std::size_t kRiseFrames = 4;

} // namespace

void splitReattacks(std::vector<CleanNote>& notes, const NoteLevels& levels, int sampleRate,
    double riseDb, double minPartMs)
{
    if (levels.empty() || riseDb <= 0)
        return;
    const double factor = std::pow(10.0, riseDb / 10.0);
    const auto minPart = static_cast<std::int64_t>(std::max(minPartMs, 10.0) * 0.001 * sampleRate);
    std::vector<CleanNote> result;
    result.reserve(notes.size());
    for (const CleanNote& note : notes) {
        if (!levels.hasKey(note.key)) {
            result.push_back(note);
            continue;
        }
        const std::int32_t latency = levels.latencyOf(note.key);
        const std::size_t decided = levels.decisionFrame(note.key, note.begin);
        const std::size_t last = levels.decisionFrame(note.key, note.end);
        // How many frames the detector took from the start of the rise to its decision: a
        // new strike is dated the same way.
        std::size_t riseStart = decided;
        while (riseStart > 0 && decided - riseStart < 8
            && levels.energyAt(riseStart - 1, note.key) < levels.energyAt(riseStart, note.key))
            --riseStart;
        const std::size_t lag = decided - riseStart;

        CleanNote part = note;
        std::size_t f = decided + 2;
        while (f + 1 <= last) {
            // A dip (a frame no higher than either neighbour), then a rise well above it.
            const float dip = levels.energyAt(f, note.key);
            if (!(dip <= levels.energyAt(f - 1, note.key)
                    && dip <= levels.energyAt(f + 1, note.key))) {
                ++f;
                continue;
            }
            std::size_t peak = f;
            for (std::size_t k = f + 1; k <= std::min(f + kRiseFrames, last); ++k)
                if (levels.energyAt(k, note.key) > levels.energyAt(peak, note.key))
                    peak = k;
            if (peak == f || levels.energyAt(peak, note.key) < dip * factor) {
                ++f;
                continue;
            }
            const std::size_t dated = std::min(f + lag, levels.frames() - 1);
            const std::int64_t at = levels.frameEnd[dated] - latency;
            if (at - part.begin >= minPart && note.end - at >= minPart) {
                CleanNote first = part;
                first.end = at;
                result.push_back(first);
                part.begin = at;
            }
            f = peak + 1;
        }
        result.push_back(part);
    }
    notes = std::move(result);
    std::stable_sort(notes.begin(), notes.end(), [](const CleanNote& a, const CleanNote& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.key < b.key;
    });
}
