#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavi::test {

// An Xvfb server of the test's own on a free display number (Xvfb picks it: -displayfd), so
// that tests of several engineers and CI jobs never share a display. DISPLAY points at it while
// the object lives; the previous DISPLAY comes back afterwards.
class XvfbServer {
public:
    // Starts the server (24-bit screen of width x height) and waits until it accepts clients.
    // Throws std::runtime_error when Xvfb is missing or does not start within 20 s.
    explicit XvfbServer(int width = 1024, int height = 768);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<number>"
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string savedDisplay_;
    bool hadDisplay_ = false;
};

// Runs a program (argv[0] looked up on PATH) with the environment of the test and waits for it;
// answers its exit status (-1 when it could not run). Output goes to the test's output.
int runProgram(const std::vector<std::string>& argv);

} // namespace tavi::test
