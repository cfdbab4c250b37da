#include "host/PluginLevelPicture.h"

#include "core/SampleRates.h"
#include "engine/DetectorClock.h"
#include "host/HostError.h"

PluginLevelPicture::PluginLevelPicture(std::int64_t totalSamples, int sampleRate, bool perFrame)
    : sampleRate_(sampleRate > 0 ? sampleRate : kFallbackSampleRate)
    , picture_(perFrame ? kFrameSeconds : 0.05, static_cast<double>(totalSamples) / sampleRate_)
{ }

void PluginLevelPicture::onFrame(void* context, std::int64_t end, const TaviLevelFrame& frame)
{
    auto* self = static_cast<PluginLevelPicture*>(context);
    if (!frame.intensity || frame.count <= 0)
        return;
    // The frame covers the hundredth of a second that ends at `end`: its column is the one
    // its last sample falls in.
    const double seconds = static_cast<double>(end > 0 ? end - 1 : 0) / self->sampleRate_;
    self->picture_.addFrame(seconds, frame.intensity, frame.sounding, frame.count);
}

void writeLevelPicture(const std::string& path, const LevelPicture& picture)
{
    std::string error;
    if (!picture.write(path, error))
        throw HostError(error);
}
