#include "platform/MessageWindow.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

thread_local int scopesOnThisThread = 0;

bool isExecutable(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (isExecutable(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool displaySet()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Runs argv and waits for it; true when it ran and ended with status 0 or 1 (both dialogs
// answer 1 when the window was closed rather than confirmed, which still dismissed it).
bool runAndWait(std::vector<std::string> argv)
{
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

} // namespace

MessageWindowScope::MessageWindowScope()
{
    ++scopesOnThisThread;
}

MessageWindowScope::~MessageWindowScope()
{
    --scopesOnThisThread;
}

bool messageWindowsWanted()
{
    return scopesOnThisThread > 0;
}

std::string messageWindowProgram()
{
    if (!displaySet())
        return {};
    std::string program = findOnPath("zenity");
    if (program.empty())
        program = findOnPath("kdialog");
    return program;
}

bool showMessageWindow(const std::string& message, const std::string& title)
{
    const std::string program = messageWindowProgram();
    if (program.empty())
        return false;
    const std::string windowTitle = "TAVI Audio To MIDI VST";
    if (program.size() >= 6 && program.compare(program.size() - 6, 6, "zenity") == 0) {
        // --no-markup: file names and device texts are shown as they are, never as markup.
        return runAndWait({ program, "--warning", "--no-markup", "--no-wrap",
            "--title=" + windowTitle, "--text=" + title + "\n\n" + message });
    }
    return runAndWait({ program, "--title", windowTitle, "--sorry", title + "\n\n" + message });
}
