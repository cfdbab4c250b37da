#pragma once

#include <string>
#include <sys/types.h>

namespace tavi::test {

// An X server of the tests' own: Xvfb on a display number it picks itself (-displayfd), so
// that tests of several engineers and programs never share one. Starting it points DISPLAY
// at it; destruction stops it and puts the old DISPLAY back.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0; }
    // ":N"
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

// One server shared by the X tests of a test program, started on first use and stopped when
// the program ends; DISPLAY names it.
XvfbServer& sharedXvfbServer();

} // namespace tavi::test
