#include "host/PluginLevels.h"

#include "host/PluginHost.h"

#include <algorithm>
#include <exception>
#include <utility>

PluginLevels::PluginLevels(PluginHost& host, std::int64_t samples, bool keep)
    : host_(host)
    , keep_(keep)
{
    // Frames are 10 ms long.
    const double frames = static_cast<double>(samples) / std::max(host.sampleRate(), 1.0f) * 100;
    // Room for a recording of unknown or enormous length is made as it comes.
    expectedFrames_ = static_cast<std::size_t>(std::clamp(frames + 2, 0.0, kFramesReservedAtMost));
    tap_.frame = &PluginLevels::onFrame;
    tap_.context = this;
    active_ = host_.dispatch(effVendorSpecific, kLevelTapOpcodeIndex, 0, &tap_) == 1;
}

PluginLevels::~PluginLevels()
{
    if (active_)
        host_.dispatch(effVendorSpecific, kLevelTapOpcodeIndex, 0, nullptr);
}

void PluginLevels::onFrame(void* context, const TaviLevelFrame& frame)
{
    auto* self = static_cast<PluginLevels*>(context);
    if (self->failed_ || frame.count <= 0 || !frame.intensity || !frame.energy)
        return;
    // The tap is called from inside the plug-in, which no exception may cross: a frame that
    // cannot be kept (no memory left) ends the collection, and the host says so afterwards.
    try {
        self->takeFrame(frame);
    } catch (const std::exception&) {
        self->failed_ = true;
    }
}

void PluginLevels::takeFrame(const TaviLevelFrame& frame)
{
    // The tap runs inside processBlock, before the host counts the block's samples.
    const std::int64_t end = host_.samplesStreamed() + frame.offset;
    if (observer_)
        observer_(observerContext_, end, frame);
    if (!keep_)
        return;
    if (levels_.notes != frame.count) {
        // The first frame, or a bank of another size: start over with this one.
        levels_ = NoteLevels {};
        levels_.notes = frame.count;
        levels_.reserve(expectedFrames_);
    }
    if (frame.latency)
        levels_.latency.assign(frame.latency, frame.latency + frame.count);
    levels_.addFrame(end, frame.intensity, frame.energy);
}
