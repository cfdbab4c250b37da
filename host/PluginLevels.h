#pragma once

#include "cleanup/NoteLevels.h"
#include "core/LevelTap.h"
#include "core/VstInterface.h"

class PluginHost;

// The detector's per-note levels of every frame, collected from the TAVI plug-in while a
// file streams, for the clean-up of tavi convert. The host asks for them with the
// vendor-specific request 'TAVL' (ptr: a TaviLevelTap, see core/LevelTap.h); the plug-in then
// calls the tap after every analysis frame. A plug-in that does not know the request gives
// no levels, and the clean-up does without them.
//
// Single-threaded, like PluginHost: the tap runs inside processBlock.
class PluginLevels {
public:
    static constexpr VstInt32 kLevelTapOpcodeIndex = vstFourCC('T', 'A', 'V', 'L');
    // Room is made up front for the frames of an hour at most (about 120 MB of levels).
    static constexpr double kFramesReservedAtMost = 3600 * 100;

    // Before streaming: installs the tap, with room for the frames of `samples` samples
    // (without `keep`, the levels are only passed on to the observer, not kept).
    // `host` must outlive this object.
    PluginLevels(PluginHost& host, std::int64_t samples, bool keep = true);
    // Removes the tap.
    ~PluginLevels();
    PluginLevels(const PluginLevels&) = delete;
    PluginLevels& operator=(const PluginLevels&) = delete;

    // Whether the plug-in took the tap.
    bool active() const { return active_; }
    // Whether a frame could not be kept (no memory left): the levels stop there.
    bool failed() const { return failed_; }
    // The levels collected so far; moved out.
    NoteLevels take() { return std::move(levels_); }

    // Also hands every frame, with its end on the audio's timeline, to `observer` (tavi
    // convert --picture draws them).
    using Observer = void (*)(void* context, std::int64_t end, const TaviLevelFrame& frame);
    void observe(Observer observer, void* context)
    {
        observer_ = observer;
        observerContext_ = context;
    }

private:
    static void onFrame(void* context, const TaviLevelFrame& frame);
    void takeFrame(const TaviLevelFrame& frame);

    PluginHost& host_;
    TaviLevelTap tap_ {};
    bool active_ = false;
    bool failed_ = false;
    NoteLevels levels_;
    std::size_t expectedFrames_ = 0;
    bool keep_ = true;
    Observer observer_ = nullptr;
    void* observerContext_ = nullptr;
};
