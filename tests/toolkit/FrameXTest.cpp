// The frame in a real X window (an Xvfb server of the test's own): drawing read back with
// XGetImage, events sent through the server, pop-up menus, and the failures a host can
// hand us (a bad window, a window destroyed under the editor).

#include "tests/support/PopupPicker.h"
#include "tests/support/XvfbServer.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CBitmap.h"
#include "toolkit/COnOffButton.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CSlider.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace tavi::test;

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Shared memory segments this process made that still exist (Cairo may upload through them).
int ownSharedMemorySegments()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key, shmid, perms, size, cpid;
        if (fields >> key >> shmid >> perms >> size >> cpid && cpid == ::getpid())
            ++count;
    }
    return count;
}

// A host: its own connection and a top-level window that it hands to the editor.
class HostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedXvfbServer().running()) << "Xvfb did not start";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(
            display, DefaultRootWindow(display), 0, 0, 400, 312, 0, 0, 0x000000);
        XMapWindow(display, window);
        XSync(display, False);
        useBuiltBundle();
    }
    void TearDown() override
    {
        if (display) {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    // Lets the frame idle until it has drawn its first picture (it waits for Expose).
    void idleUntilShown(CFrame* frame)
    {
        for (int i = 0; i < 200; ++i) {
            frame->idle();
            XSync(display, False);
            if (frame->getXWindow() && pixel(frame->getXWindow(), 1, 1) != 0xdeadbeef
                && shown(frame))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    bool shown(CFrame* frame) { return pixel(frame->getXWindow(), 390, 300) == marker; }

    unsigned long pixel(unsigned long target, int x, int y)
    {
        XImage* image = XGetImage(display, target, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xdeadbeef;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return value;
    }
    int children()
    {
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        XQueryTree(display, window, &root, &parent, &list, &count);
        if (list)
            XFree(list);
        return static_cast<int>(count);
    }
    void sendButton(unsigned long target, int type, unsigned int button, int x, int y)
    {
        XEvent event {};
        event.type = type;
        event.xbutton.window = target;
        event.xbutton.display = display;
        event.xbutton.button = button;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(display, target, False,
            type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync(display, False);
    }

    // The frame's picture: a green container with a marker colour in the last corner.
    CFrame* makeFrame()
    {
        auto* frame = new CFrame(CRect(0, 0, 400, 312), reinterpret_cast<void*>(window), nullptr);
        frame->setBackgroundColor(CColor { 0, 0, 200, 0 });
        auto* box = new CViewContainer(CRect(10, 20, 110, 70), frame);
        box->setBackgroundColor(CColor { 0, 180, 0, 0 });
        frame->addView(box);
        auto* corner = new CViewContainer(CRect(380, 290, 400, 312), frame);
        corner->setBackgroundColor(CColor { 250, 10, 20, 0 });
        frame->addView(corner);
        return frame;
    }

    static constexpr unsigned long marker = 0xfa0a14;
    Display* display = nullptr;
    Window window = 0;
};

TEST_F(HostWindow, FrameDrawsIntoAChildOfTheHostWindow)
{
    CFrame* frame = makeFrame();
    ASSERT_TRUE(frame->isOpen());
    EXPECT_EQ(children(), 1);
    idleUntilShown(frame);
    const unsigned long target = frame->getXWindow();
    EXPECT_EQ(pixel(target, 390, 300), marker);
    EXPECT_EQ(pixel(target, 50, 40), 0x00b400u); // the green box
    EXPECT_EQ(pixel(target, 5, 5), 0x0000c8u); // the frame's own colour
    EXPECT_EQ(pixel(target, 110, 70), 0x0000c8u); // just outside the box

    // A change reaches the window at the next idle.
    frame->getView(0)->setDirty(true);
    static_cast<CViewContainer*>(frame->getView(0))->setBackgroundColor(CColor { 255, 255, 0, 0 });
    frame->idle();
    XSync(display, False);
    EXPECT_EQ(pixel(target, 50, 40), 0xffff00u);
    EXPECT_EQ(frame->getXErrorCount(), 0);
    frame->forget();
    XSync(display, False);
    EXPECT_EQ(children(), 0);
}

TEST_F(HostWindow, ClicksSentThroughTheServerReachTheControls)
{
    CFrame* frame = makeFrame();
    idleUntilShown(frame);
    RecordingListener listener;
    CBitmap* image = new CBitmap(117); // a page button: off above on
    auto* button = new COnOffButton(
        CRect(20, 100, 20 + image->getWidth(), 100 + image->getHeight() / 2), &listener, 3, image);
    image->forget();
    frame->addView(button);
    frame->draw();
    sendButton(frame->getXWindow(), ButtonPress, Button1, 30, 105);
    sendButton(frame->getXWindow(), ButtonRelease, Button1, 30, 105);
    frame->idle();
    XSync(display, False);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].value, 1.0f);
    // The on image (light tab) is now in the window where the button is.
    EXPECT_NE(pixel(frame->getXWindow(), 24, 112), pixel(frame->getXWindow(), 24, 200));
    frame->forget();
}

TEST_F(HostWindow, WheelAndArrowKeysThroughTheServerMoveASlider)
{
    CFrame* frame = makeFrame();
    idleUntilShown(frame);
    RecordingListener listener;
    CBitmap* handle = new CBitmap(105);
    CBitmap* track = new CBitmap(104);
    auto* slider = new CVerticalSlider(
        CRect(150, 60, 150 + track->getWidth(), 60 + track->getHeight()), &listener, 1, 66,
        60 + track->getHeight() - handle->getHeight() - 2, handle, track, CPoint(0, 0), kBottom);
    handle->forget();
    track->forget();
    slider->setValue(0.5f);
    frame->addView(slider);
    frame->setEditView(slider);

    sendButton(frame->getXWindow(), ButtonPress, Button4, 160, 100); // wheel up
    XEvent key {};
    key.type = KeyPress;
    key.xkey.window = frame->getXWindow();
    key.xkey.keycode = XKeysymToKeycode(display, XK_Down);
    key.xkey.state = ShiftMask;
    key.xkey.same_screen = True;
    XSendEvent(display, frame->getXWindow(), False, KeyPressMask, &key);
    XSync(display, False);
    frame->idle();
    EXPECT_NEAR(slider->getValue(), 0.59f, 1e-5); // + 0.1, then - 0.01 (Shift)
    EXPECT_EQ(listener.calls.size(), 2u);
    frame->forget();
}

TEST_F(HostWindow, OptionMenuPopsUpAWindowOfItsOwn)
{
    CFrame* frame = makeFrame();
    idleUntilShown(frame);
    RecordingListener listener;
    auto* menu = new COptionMenu(
        CRect(34, 98, 253, 115), &listener, 90, nullptr, nullptr, kCheckStyle | k3DIn);
    for (const char* entry : { "Channel:  1", "Channel:  2", "Channel:  3" })
        menu->addEntry(entry);
    frame->addView(menu);

    // A second host thread picks the third entry once the menu's window is up.
    tavi::test::PopupPicker user(20, 1 + 2 * 18 + 9);
    sendButton(frame->getXWindow(), ButtonPress, Button1, 60, 105);
    frame->idle(); // runs the menu until the other thread has chosen
    EXPECT_TRUE(user.picked());
    EXPECT_EQ(menu->getValue(), 2.0f);
    ASSERT_EQ(listener.calls.size(), 1u);
    frame->forget();
}

TEST_F(HostWindow, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
    // One round first: the libraries' own one-time set-up is not a leak.
    makeFrame()->forget();
    const int descriptors = openDescriptors();
    const int segments = ownSharedMemorySegments();
    for (int i = 0; i < 100; ++i) {
        CFrame* frame = makeFrame();
        ASSERT_TRUE(frame->isOpen());
        frame->draw();
        frame->idle();
        frame->forget();
    }
    XSync(display, False);
    EXPECT_EQ(children(), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(ownSharedMemorySegments(), segments);
}

TEST_F(HostWindow, ABadWindowFromTheHostDoesNotEndTheProcess)
{
    // An id no window has: the frame works without a window and counts the error.
    auto* frame = new CFrame(CRect(0, 0, 100, 100), reinterpret_cast<void*>(0x3fffff1UL), nullptr);
    EXPECT_FALSE(frame->isOpen());
    EXPECT_GE(frame->getXErrorCount(), 1);
    frame->draw();
    frame->idle();
    frame->forget();
    // The host's own connection still works and gets its own errors.
    EXPECT_EQ(children(), 0);
}

TEST_F(HostWindow, HostWindowDestroyedBeforeTheEditorCloses)
{
    CFrame* frame = makeFrame();
    idleUntilShown(frame);
    XDestroyWindow(display, window);
    XSync(display, False);
    window = 0;
    frame->setDirty(true);
    frame->idle();
    frame->draw();
    frame->forget(); // destroys a window that is already gone: counted, not fatal
    SUCCEED();
}

} // namespace
