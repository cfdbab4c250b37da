#include "tests/support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavi::test {

XvfbServer::XvfbServer()
{
    if (const char* old = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = old;
    }
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb writes the display number it took to this descriptor once it accepts clients.
    const std::string fdText = std::to_string(fds[1]);
    const char* argv[] = { "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24",
        "-nolisten", "tcp", "-noreset", nullptr };
    // A child of its own that ends with this process, even when a test is killed.
    const pid_t parent = ::getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            _exit(1);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        pid_ = -1;
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd fd { fds[0], POLLIN, 0 };
    while (poll(&fd, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) { }
    }
    if (hadDisplay_)
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

XvfbServer& sharedXvfbServer()
{
    static std::unique_ptr<XvfbServer> server;
    if (!server || !server->running())
        server = std::make_unique<XvfbServer>();
    else
        setenv("DISPLAY", server->display().c_str(), 1);
    return *server;
}

} // namespace tavi::test
