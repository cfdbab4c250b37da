#include "tests/support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned
        = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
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
