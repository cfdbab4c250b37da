#pragma once

#include "core/LevelTap.h"
#include "core/VstInterface.h"

#include <cstdint>

class PluginHost;

// The detector's per-note levels of every frame, taken from the TAVI plug-in while a file
// streams and handed to an observer (tavi convert --picture draws them). The host asks for them
// with the vendor-specific request 'TAVL' (ptr: a TaviLevelTap, see core/LevelTap.h); the
// plug-in then calls the tap after every analysis frame. A plug-in that does not know the
// request gives no levels.
//
// Single-threaded, like PluginHost: the tap runs inside processBlock.
class PluginLevels {
public:
    static constexpr VstInt32 kLevelTapOpcodeIndex = vstFourCC('T', 'A', 'V', 'L');

    // Before streaming: installs the tap. `host` must outlive this object.
    explicit PluginLevels(PluginHost& host);
    // Removes the tap.
    ~PluginLevels();
    PluginLevels(const PluginLevels&) = delete;
    PluginLevels& operator=(const PluginLevels&) = delete;

    // Whether the plug-in took the tap.
    bool active() const { return active_; }
    // Whether the observer failed on a frame (no memory left): the levels stop there.
    bool failed() const { return failed_; }

    // Hands every frame, with its end on the audio's timeline, to `observer`.
    using Observer = void (*)(void* context, std::int64_t end, const TaviLevelFrame& frame);
    void observe(Observer observer, void* context)
    {
        observer_ = observer;
        observerContext_ = context;
    }

private:
    static void onFrame(void* context, const TaviLevelFrame& frame);

    PluginHost& host_;
    TaviLevelTap tap_ {};
    bool active_ = false;
    bool failed_ = false;
    Observer observer_ = nullptr;
    void* observerContext_ = nullptr;
};
