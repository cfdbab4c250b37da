#include "host/PluginLevels.h"

#include "host/PluginHost.h"

#include <algorithm>
#include <utility>

PluginLevels::PluginLevels(PluginHost& host, std::int64_t samples, bool keep)
    : host_(host)
    , keep_(keep)
{
    // Frames are 10 ms long.
    const double frames = static_cast<double>(samples) / std::max(host.sampleRate(), 1.0f) * 100;
    expectedFrames_ = static_cast<std::size_t>(std::clamp(frames + 2, 0.0, 1e9));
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
    NoteLevels& levels = self->levels_;
    if (frame.count <= 0 || !frame.intensity || !frame.energy)
        return;
    // The tap runs inside processBlock, before the host counts the block's samples.
    const std::int64_t end = self->host_.samplesStreamed() + frame.offset;
    if (self->observer_)
        self->observer_(self->observerContext_, end, frame);
    if (!self->keep_)
        return;
    if (levels.notes != frame.count) {
        // The first frame, or a bank of another size: start over with this one.
        levels = NoteLevels {};
        levels.notes = frame.count;
        levels.reserve(self->expectedFrames_);
    }
    if (frame.latency)
        levels.latency.assign(frame.latency, frame.latency + frame.count);
    levels.addFrame(end, frame.intensity, frame.energy);
}
