#pragma once

#include "core/VstInterface.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CTAVIguivstEx;
class CPlugWindow;
class guiEditor;
typedef struct _XDisplay Display;

namespace tavi::test {

// A host as a DAW is one, for the plug-in's editor: it makes a top-level X window on an Xvfb
// server of its own (at the screen's top left, so screen and window coordinates agree), opens
// the effect's editor in it through the dispatcher, gives it idle time, clicks and drags with
// xdotool, and reads the window's pixels back. The effect reports automation to this host,
// which records it (from any thread).
class EditorFixture : public ::testing::Test {
protected:
    struct Automation {
        VstInt32 index;
        float value;
    };

    void SetUp() override;
    void TearDown() override;

    // effEditOpen in the host's window; answers the dispatcher's answer.
    VstIntPtr openEditor();
    void closeEditor();
    // effEditIdle `count` times, `everyMs` apart.
    void idle(int count = 1, int everyMs = 10);
    // Gives the editor idle time until `done` holds or the deadline passes (generous: a
    // loaded machine is slow, not broken). Answers whether `done` holds.
    bool idleUntil(const std::function<bool()>& done,
        std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Runs xdotool with args while giving the editor idle time, as a host does while the
    // user works; returns once the editor has taken every event xdotool made (or has been
    // closed by them). Answers xdotool's status.
    int xdotool(const std::vector<std::string>& args);
    void click(long x, long y);
    // Presses at `from`, moves through `path` and releases at the last point.
    void drag(std::pair<long, long> from, const std::vector<std::pair<long, long>>& path);

    // The colour of a pixel of the host's window, 0xRRGGBB.
    unsigned pixel(long x, long y);

public:
    unsigned pixelAt(long x, long y) { return pixel(x, y); }

protected:
    // Every automation the effect reported, and those of one parameter.
    std::vector<Automation> automations();
    std::vector<float> automationsOf(VstInt32 index);
    void clearAutomations();
    // The keys of every note-on the effect sent the host, in order.
    std::vector<int> noteOns();
    // Every audioMasterSizeWindow (width, height) the effect asked for, in order; the host's
    // window took each size.
    std::vector<std::pair<int, int>> sizeRequests();
    // The size of the editor's own X window (0 x 0 without one).
    std::pair<int, int> editorWindowSize();

    guiEditor* editor() const;
    CPlugWindow* window() const;
    CTAVIguivstEx& effect() const { return *effect_; }
    AEffect* record() const;
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
        void* ptr = nullptr, float opt = 0.0f);
    unsigned long hostWindow() const { return hostWindow_; }
    Display* display() const { return display_; }
    int editorWidth() const { return width_; }
    int editorHeight() const { return height_; }

    // The answer to audioMasterCanDo("receiveVstMidiEvent") for effects made after this.
    static VstIntPtr receiveMidiAnswer;
    // When set, the next audioMasterIdle closes the editor (effEditClose), as a host may do
    // while it handles its own events.
    static bool closeOnHostIdle;

private:
    static VstIntPtr callback(
        AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    std::unique_ptr<XvfbServer> server_;
    Display* display_ = nullptr;
    unsigned long hostWindow_ = 0;
    CTAVIguivstEx* effect_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    static std::mutex mutex_;
    static std::vector<Automation> automations_;
    static std::vector<int> noteOns_;
    static std::vector<std::pair<int, int>> sizeRequests_;
    static EditorFixture* current_; // the test running, whose window a size request resizes
};

// The bundle the build made (images and help page).
std::string builtBundle();

} // namespace tavi::test
