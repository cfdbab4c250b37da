#pragma once

#include "core/LevelTap.h"
#include "editor/LevelPicture.h"

#include <cstdint>
#include <string>
#include <utility>

// `tavi convert --picture OUT.png`: the plug-in's level display for the whole recording as
// one picture. The frames come from the plug-in's level tap (PluginLevels passes each one on,
// dated on the audio's own timeline) and are drawn by LevelPicture.
class PluginLevelPicture {
public:
    // totalSamples at sampleRate; perFrame for one column per 10 ms frame instead of 50 ms.
    PluginLevelPicture(std::int64_t totalSamples, int sampleRate, bool perFrame);

    // One analysis frame that ended at sample `end` of the audio (PluginLevels' observer).
    static void onFrame(void* context, std::int64_t end, const TaviLevelFrame& frame);

    // The picture of everything streamed so far (moved out).
    LevelPicture take() { return std::move(picture_); }

private:
    int sampleRate_;
    LevelPicture picture_;
};

// Writes the picture as a PNG file; HostError naming the file when it cannot.
void writeLevelPicture(const std::string& path, const LevelPicture& picture);
