#pragma once

#include <string>

// Messages as real windows of the desktop, for the threads that drive an open editor.
//
// A message shown from a thread that has an open editor (the host's user-interface thread)
// becomes a modal window: zenity's or kdialog's warning box when one of them is installed and a
// display is set. Any other thread (the audio thread, a command-line run without an editor)
// never gets a window: it must not wait for a user, and the message goes to stderr instead.
//
// The dialog programs run as child processes, so that no toolkit of theirs is loaded into the
// host; the call waits for the user to dismiss the window.

// While one of these lives on a thread, showMessage on that thread opens a window. The editor
// holds one from open to close. Nested scopes count. Thread: the thread it lives on.
class MessageWindowScope {
public:
    MessageWindowScope();
    ~MessageWindowScope();
    MessageWindowScope(const MessageWindowScope&) = delete;
    MessageWindowScope& operator=(const MessageWindowScope&) = delete;
};

// True when the calling thread holds a MessageWindowScope.
bool messageWindowsWanted();

// The program that shows message windows: "zenity", "kdialog" (full paths), or "" when
// neither is on PATH or no display is set ($DISPLAY or $WAYLAND_DISPLAY).
std::string messageWindowProgram();

// Shows a modal warning window whose main text is title and whose explanation is message, and
// returns when the user dismissed it. False when no window could be shown (no program, no
// display, the program could not start or failed); the caller then reports the message another
// way. Thread: the user-interface thread (it waits for the user).
bool showMessageWindow(const std::string& message, const std::string& title);
