#include "host/PluginLevels.h"

#include "host/PluginHost.h"

#include <exception>

PluginLevels::PluginLevels(PluginHost& host)
    : host_(host)
{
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
    if (self->failed_ || !self->observer_ || frame.count <= 0 || !frame.intensity || !frame.energy)
        return;
    // The tap is called from inside the plug-in, which no exception may cross: a frame that
    // cannot be taken (no memory left) ends the levels, and the host says so afterwards.
    try {
        // The tap runs inside processBlock, before the host counts the block's samples.
        self->observer_(self->observerContext_, self->host_.samplesStreamed() + frame.offset, frame);
    } catch (const std::exception&) {
        self->failed_ = true;
    }
}
