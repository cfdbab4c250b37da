#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace tavi::test {

// A user at the keyboard of a dialog window, on a thread of its own, driven through xdotool:
// waits until a window with the title is mapped, gives it the focus, types `text` (if any) and
// presses Return, all as one step that goes on only while the previous part succeeded. The
// step is tried again until the dialog is answered (answered()) or a generous deadline passes,
// so that a loaded machine, where the window comes late, only takes longer.
class DialogUser {
public:
    DialogUser(std::string title, std::string text = "");
    // Joins the thread; call answered() first, or it runs to its deadline.
    ~DialogUser();
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    // The dialog returned: no more keys are sent.
    void answered() { done = true; }
    // Whether xdotool is there to drive dialogs at all.
    static bool available();

private:
    void run();

    std::string title;
    std::string text;
    std::atomic<bool> done { false };
    std::thread thread;
};

} // namespace tavi::test
