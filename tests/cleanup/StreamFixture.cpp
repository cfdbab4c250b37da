#include "StreamFixture.h"

#include "cleanup/NoteCleanup.h"

#include <cmath>

StreamFixture::StreamFixture(int frames, int latencyFrames)
    : latency(latencyFrames)
    , states(static_cast<std::size_t>(frames), std::vector<bool>(kNotes, false))
    , levels(static_cast<std::size_t>(frames), std::vector<float>(kNotes, 0.0f))
{ }

void StreamFixture::sound(int key, int first, int last, float value)
{
    level(key, first, last, value);
    for (int f = first; f <= last; ++f)
        states[static_cast<std::size_t>(f)][static_cast<std::size_t>(key - kFirstKey)] = true;
}

void StreamFixture::level(int key, int first, int last, float value)
{
    for (int f = first; f <= last; ++f)
        levels[static_cast<std::size_t>(f)][static_cast<std::size_t>(key - kFirstKey)] = value;
}

std::vector<StreamFixture::Note> StreamFixture::run(
    const CleanupSettings& settings, int lookAhead, int* pushed, int* flushed) const
{
    const std::vector<std::int32_t> latencies(kNotes, latency * kFrame);
    StreamingCleanup cleanup;
    cleanup.prepare(kNotes, kFirstKey, kFrame, kRate, latencies.data());
    cleanup.configure(settings, lookAhead);
    std::vector<Note> notes;
    std::vector<int> sounding(kNotes, -1);
    std::int64_t output = -1;
    auto take = [&] {
        ++output;
        for (int i = 0; i < kNotes; ++i) {
            const bool on = cleanup.states()[i];
            if (on && sounding[static_cast<std::size_t>(i)] < 0) {
                sounding[static_cast<std::size_t>(i)] = static_cast<int>(notes.size());
                notes.push_back(
                    { kFirstKey + i, output, -1, cleanup.velocities()[i], cleanup.advances()[i] });
            } else if (!on && sounding[static_cast<std::size_t>(i)] >= 0) {
                notes[static_cast<std::size_t>(sounding[static_cast<std::size_t>(i)])].end = output;
                sounding[static_cast<std::size_t>(i)] = -1;
            }
        }
    };
    int pushes = 0;
    int flushes = 0;
    for (std::size_t f = 0; f < states.size(); ++f) {
        bool frame[kNotes];
        for (int i = 0; i < kNotes; ++i)
            frame[i] = states[f][static_cast<std::size_t>(i)];
        if (cleanup.push(frame, levels[f].data(), levels[f].data())) {
            ++pushes;
            take();
        }
    }
    while (cleanup.flushOne()) {
        ++flushes;
        take();
    }
    if (pushed)
        *pushed = pushes;
    if (flushed)
        *flushed = flushes;
    return notes;
}

std::int64_t StreamFixture::onsetFrame(int key, int decision, int latencyFrames)
{
    const double shiftFrames = onsetShiftMs(key) * 0.001 * kRate / kFrame;
    return decision - latencyFrames + std::llround(shiftFrames);
}
