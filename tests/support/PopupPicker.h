#pragma once

#include <atomic>
#include <thread>

namespace tavi::test {

// A second user's hand for pop-up menus, which run their own modal loop on the thread that
// opened them: on a thread of its own it waits, within a generous deadline, until a pop-up
// (a mapped override-redirect window) is on the screen, then clicks at (x, y) inside it.
class PopupPicker {
public:
    PopupPicker(int x, int y);
    // Joins the thread (at the latest when the deadline has passed).
    ~PopupPicker();
    PopupPicker(const PopupPicker&) = delete;
    PopupPicker& operator=(const PopupPicker&) = delete;

    // Waits for the thread; whether a pop-up was there to be clicked.
    bool picked();

private:
    void run(int x, int y);

    std::atomic<bool> clicked { false };
    std::thread thread;
};

} // namespace tavi::test
