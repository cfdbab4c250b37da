#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CPlugWindow.h"
#include "editor/guiEditor.h"
#include "toolkit/Bundle.h"
#include "toolkit/CFrameWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace tavi::test {

std::mutex EditorFixture::mutex_;
std::vector<EditorFixture::Automation> EditorFixture::automations_;
std::vector<int> EditorFixture::noteOns_;
std::vector<std::pair<int, int>> EditorFixture::sizeRequests_;
EditorFixture* EditorFixture::current_ = nullptr;
VstIntPtr EditorFixture::receiveMidiAnswer = 1;
bool EditorFixture::closeOnHostIdle = false;

std::string builtBundle()
{
    return std::string(TAVI_BINARY_DIR) + "/TAVI.vst";
}

VstIntPtr EditorFixture::callback(
    AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterIdle:
        if (closeOnHostIdle && effect) {
            closeOnHostIdle = false;
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        }
        return 1;
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate: {
        std::lock_guard<std::mutex> lock(mutex_);
        automations_.push_back({ index, opt });
        return 0;
    }
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterSizeWindow: {
        // As a DAW does: the window that holds the editor takes the size asked for.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sizeRequests_.emplace_back(index, static_cast<int>(value));
        }
        if (current_ && current_->display_ && index > 0 && value > 0) {
            XResizeWindow(current_->display_, current_->hostWindow_, static_cast<unsigned>(index),
                static_cast<unsigned>(value));
            XSync(current_->display_, False);
        }
        return 1;
    }
    case audioMasterCanDo:
        if (ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0)
            return receiveMidiAnswer;
        return -1;
    case audioMasterProcessEvents: {
        const auto* events = static_cast<const VstEvents*>(ptr);
        std::lock_guard<std::mutex> lock(mutex_);
        for (VstInt32 i = 0; events && i < events->numEvents; ++i) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
            const auto status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
            if (midi->type == kVstMidiType && status == 0x90 && midi->midiData[2] != 0)
                noteOns_.push_back(midi->midiData[1]);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void EditorFixture::SetUp()
{
    server_ = std::make_unique<XvfbServer>();
    setBundlePath(builtBundle());
    clearAutomations();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        noteOns_.clear();
        sizeRequests_.clear();
    }
    current_ = this;
    effect_ = new CTAVIguivstEx(callback);
    dispatch(effOpen);
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    width_ = rect->right - rect->left;
    height_ = rect->bottom - rect->top;
    ASSERT_GT(width_, 0) << "no editor images in " << builtBundle();

    display_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display_, nullptr);
    hostWindow_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
        static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, 0, 0);
    XMapWindow(display_, hostWindow_);
    XSync(display_, False);
}

void EditorFixture::TearDown()
{
    if (effect_) {
        if (editor() && editor()->isEditorOpen())
            closeEditor();
        dispatch(effClose); // destroys the effect and its editor
        effect_ = nullptr;
    }
    if (display_) {
        XDestroyWindow(display_, hostWindow_);
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    current_ = nullptr;
    server_.reset();
}

AEffect* EditorFixture::record() const
{
    return effect_->getAeffect();
}

VstIntPtr EditorFixture::dispatch(
    VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    AEffect* aeffect = record();
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

guiEditor* EditorFixture::editor() const
{
    return effect_ ? static_cast<guiEditor*>(effect_->getEditor()) : nullptr;
}

CPlugWindow* EditorFixture::window() const
{
    return editor() ? editor()->getWindow() : nullptr;
}

VstIntPtr EditorFixture::openEditor()
{
    const VstIntPtr answer = dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(hostWindow_));
    idle(5);
    return answer;
}

void EditorFixture::closeEditor()
{
    dispatch(effEditClose);
}

void EditorFixture::idle(int count, int everyMs)
{
    for (int i = 0; i < count; ++i) {
        dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
    }
}

bool EditorFixture::idleUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        idle(1, 5);
    }
    return true;
}

int EditorFixture::xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> all = { "xdotool" };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        idle(1, 5);
    }
    // xdotool closes its connection with a round trip, so the server has made every event
    // of ours by now. A round trip on the editor's own connection brings them all into its
    // queue; idle time then takes them, as far as the editor stays open.
    const auto editorDisplay = [this]() -> Display* {
        CFrameWindow* side = window() ? window()->getWindow() : nullptr;
        return side && side->isOpen() ? side->getDisplay() : nullptr;
    };
    if (Display* shown = editorDisplay())
        XSync(shown, False);
    EXPECT_TRUE(idleUntil([&] {
        Display* shown = editorDisplay();
        return !shown || XEventsQueued(shown, QueuedAlready) == 0;
    })) << "the editor did not take the events of xdotool";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EditorFixture::click(long x, long y)
{
    EXPECT_EQ(xdotool({ "mousemove", std::to_string(x), std::to_string(y), "click", "1" }), 0);
}

void EditorFixture::drag(std::pair<long, long> from, const std::vector<std::pair<long, long>>& path)
{
    std::vector<std::string> args = { "mousemove", std::to_string(from.first),
        std::to_string(from.second), "mousedown", "1", "sleep", "0.1" };
    for (const auto& point : path) {
        args.insert(args.end(),
            { "mousemove", std::to_string(point.first), std::to_string(point.second), "sleep",
                "0.1" });
    }
    args.insert(args.end(), { "mouseup", "1" });
    EXPECT_EQ(xdotool(args), 0);
}

unsigned EditorFixture::pixel(long x, long y)
{
    XSync(display_, False);
    XImage* image = XGetImage(
        display_, hostWindow_, static_cast<int>(x), static_cast<int>(y), 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<unsigned>(value & 0xFFFFFFu);
}

std::vector<int> EditorFixture::noteOns()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return noteOns_;
}

std::vector<std::pair<int, int>> EditorFixture::sizeRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sizeRequests_;
}

std::pair<int, int> EditorFixture::editorWindowSize()
{
    CFrameWindow* side = window() ? window()->getWindow() : nullptr;
    if (!side || !side->isOpen())
        return { 0, 0 };
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display_, side->getWindow(), &attributes))
        return { 0, 0 };
    return { attributes.width, attributes.height };
}

std::vector<EditorFixture::Automation> EditorFixture::automations()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return automations_;
}

std::vector<float> EditorFixture::automationsOf(VstInt32 index)
{
    std::vector<float> values;
    for (const Automation& automation : automations()) {
        if (automation.index == index)
            values.push_back(automation.value);
    }
    return values;
}

void EditorFixture::clearAutomations()
{
    std::lock_guard<std::mutex> lock(mutex_);
    automations_.clear();
}

} // namespace tavi::test
