#pragma once

#include "editor/LevelPicture.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PluginHost;

// `tavi convert --picture OUT.png`: the plug-in's level display for the whole recording as
// one picture. The host asks the TAVI plug-in for every analysis frame (the vendor-specific
// request 'TAVL' with a level tap, see core/LevelTap.h); the frames arrive while a block is
// processed and are dated within that block, then drawn by LevelPicture.
class PluginLevelPicture {
public:
    // Before streaming: totalSamples at sampleRate; perFrame for one column per 10 ms frame
    // instead of per 50 ms. Throws HostError when the plug-in does not take the tap (it is
    // not TAVI).
    PluginLevelPicture(PluginHost& host, std::int64_t totalSamples, int sampleRate, bool perFrame);
    // Removes the tap from the plug-in.
    ~PluginLevelPicture();
    PluginLevelPicture(const PluginLevelPicture&) = delete;
    PluginLevelPicture& operator=(const PluginLevelPicture&) = delete;

    // After each block: the block began at sample `start` and held n samples.
    void afterBlock(std::int64_t start, int n);
    // The picture of everything streamed so far (moved out).
    LevelPicture take() { return std::move(picture_); }

private:
    static void onFrame(void* user, const float* intensities, const bool* states, int count);

    PluginHost& host_;
    int sampleRate_;
    LevelPicture picture_;
    // The frames of the block being processed: kNotes intensities and states each.
    std::vector<float> intensities_;
    std::vector<unsigned char> states_;
    int frames_ = 0;
    // Where the last frame was placed (in samples), to keep frames exactly one frame length
    // apart while the sound goes on.
    double lastFrame_ = -1;
};

// Writes the picture as a PNG file; HostError naming the file when it cannot.
void writeLevelPicture(const std::string& path, const LevelPicture& picture);
