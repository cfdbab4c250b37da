#pragma once

#include <cstdint>
#include <string>

class PluginHost;

// A plug-in's own editor in a top-level X11 window of ours, as a DAW shows it: the window is
// made as large as the editor's rectangle (effEditGetRect), handed to effEditOpen, and the
// editor gets its idle time (effEditIdle) from pump(). The window has its own Display
// connection; the plug-in opens its own. The editor may ask for another size
// (audioMasterSizeWindow) and gets it; the user may resize the window in its proportions.
//
// Thread: the thread that made it (the host's user-interface thread), for every call.
class EditorWindow {
public:
    // Opens the display ($DISPLAY) and the window, and the plug-in's editor in it; with a
    // scale above 0 the plug-in first hears it as the host's content scale (effVendorSpecific
    // 'PreS'). Throws HostError when there is no display, the plug-in has no editor, or it
    // refuses to open.
    EditorWindow(PluginHost& host, const std::string& title, double scale = 0.0);
    // Closes the editor (effEditClose), then the window and the display connection.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Handles the window's events and calls effEditIdle once; waits first for at most
    // waitMilliseconds for an event of ours. Answers false once the user closed the window.
    bool pump(int waitMilliseconds);

    // Writes what the window shows now (the editor included) as a PNG picture. Throws
    // HostError when it cannot be read or written.
    void screenshot(const std::string& path);

    // Makes the window width x height pixels, as a user dragging its edge does.
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    unsigned long windowId() const { return window_; }
    // Calls of effEditIdle so far and the processor time this thread spent inside them.
    std::int64_t idleCalls() const { return idleCalls_; }
    double idleSeconds() const { return idleSeconds_; }
    // X errors reported on any connection of the process while the window lived.
    static long xErrors();

private:
    PluginHost& host_;
    void* display_ = nullptr; // Display*, kept out of this header
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool editorOpen_ = false;
    bool closed_ = false;
    bool destroyed_ = false; // by someone else (a window manager, xdotool windowclose)
    std::int64_t idleCalls_ = 0;
    double idleSeconds_ = 0.0;
};
