#include "host/PluginLevelPicture.h"

#include "core/LevelTap.h"
#include "host/HostError.h"
#include "host/PluginHost.h"

#include <algorithm>

namespace {

// Frames kept per block: blocks are at most 65,536 samples and a frame is at least 40
// samples (the detector's slowest rate, 4 kHz).
constexpr int kMaxFramesPerBlock = 65536 / 40 + 2;

} // namespace

PluginLevelPicture::PluginLevelPicture(
    PluginHost& host, std::int64_t totalSamples, int sampleRate, bool perFrame)
    : host_(host)
    , sampleRate_(sampleRate > 0 ? sampleRate : 44100)
    , picture_(perFrame ? 0.01 : 0.05, static_cast<double>(totalSamples) / sampleRate_)
{
    intensities_.resize(static_cast<std::size_t>(kMaxFramesPerBlock) * LevelPicture::kNotes);
    states_.resize(static_cast<std::size_t>(kMaxFramesPerBlock) * LevelPicture::kNotes);
    TaviLevelTap tap { &PluginLevelPicture::onFrame, this };
    if (host_.dispatch(effVendorSpecific, kLevelTapRequest, 0, &tap) != 1)
        throw HostError(
            "--picture needs the TAVI plug-in (" + host_.path() + " does not show its levels)");
}

PluginLevelPicture::~PluginLevelPicture()
{
    host_.dispatch(effVendorSpecific, kLevelTapRequest, 0, nullptr);
}

void PluginLevelPicture::onFrame(
    void* user, const float* intensities, const bool* states, int count)
{
    auto* self = static_cast<PluginLevelPicture*>(user);
    if (self->frames_ >= kMaxFramesPerBlock)
        return;
    const int n = std::min(count, LevelPicture::kNotes);
    const std::size_t at = static_cast<std::size_t>(self->frames_) * LevelPicture::kNotes;
    std::fill_n(self->intensities_.begin() + static_cast<long>(at), LevelPicture::kNotes, 0.0f);
    std::fill_n(self->states_.begin() + static_cast<long>(at), LevelPicture::kNotes, 0);
    for (int i = 0; i < n; ++i) {
        self->intensities_[at + static_cast<std::size_t>(i)] = intensities[i];
        self->states_[at + static_cast<std::size_t>(i)] = states[i] ? 1 : 0;
    }
    ++self->frames_;
}

void PluginLevelPicture::afterBlock(std::int64_t start, int n)
{
    // The detector makes a frame every hundredth of a second of the sound it is given, so
    // while the sound goes on each frame follows the last one by exactly that much. The
    // first frame after a silence (which the plug-in does not analyse) or a block that
    // disagrees starts a new count: its last frame is placed at the block's end.
    const double frameLength = sampleRate_ / 100.0;
    const double end = static_cast<double>(start + n);
    const double predicted = lastFrame_ + frameLength * frames_;
    const bool continuous = lastFrame_ >= 0 && predicted <= end
        && lastFrame_ + frameLength >= static_cast<double>(start) - frameLength;
    const double first = continuous ? lastFrame_ + frameLength : end - frameLength * frames_;
    bool states[LevelPicture::kNotes];
    for (int j = 0; j < frames_; ++j) {
        const double sample = first + frameLength * j;
        const std::size_t at = static_cast<std::size_t>(j) * LevelPicture::kNotes;
        for (int i = 0; i < LevelPicture::kNotes; ++i)
            states[i] = states_[at + static_cast<std::size_t>(i)] != 0;
        picture_.addFrame(
            std::max(sample, 0.0) / sampleRate_, &intensities_[at], states, LevelPicture::kNotes);
        lastFrame_ = sample;
    }
    frames_ = 0;
}

void writeLevelPicture(const std::string& path, const LevelPicture& picture)
{
    std::string error;
    if (!picture.write(path, error))
        throw HostError(error);
}
