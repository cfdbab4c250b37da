#include "platform/DesktopOpen.h"

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

const char* const kMakerWebPage = "https://tavi.example.org/plugin?r=vst&ver=1.02";
const char* const kSupportEmail = "support@tavi.example.org";

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool openWithDesktop(const std::string& target)
{
    if (target.empty())
        return false;
    // A shell puts xdg-open in the background and exits at once: xdg-open then belongs to no
    // one in the host (no zombie, no wait for the browser), and a missing xdg-open only makes
    // the shell complain into /dev/null. posix_spawn is safe in a host with many threads,
    // where fork followed by arbitrary code is not.
    static const char script[] = "exec </dev/null >/dev/null 2>&1; xdg-open \"$1\" &";
    std::string argument = target;
    char* argv[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script),
        const_cast<char*>("tavi-open"), argument.data(), nullptr };

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
#ifdef POSIX_SPAWN_SETSID
    // Its own session: the host's terminal signals do not reach the browser.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif
    pid_t shell = 0;
    int result = posix_spawn(&shell, "/bin/sh", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return false;
    int status = 0;
    while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) { }
    return true;
}

void showAppleHelpFile(const char* bundlePath)
{
    if (!bundlePath || !*bundlePath)
        return;
    std::string page = std::string(bundlePath) + "/Contents/Resources/help/index.html";
    if (isRegularFile(page))
        openWithDesktop(page);
}

void showWebPage(const char* address)
{
    if (address && *address)
        openWithDesktop(address);
}

void createEmail(const char* address)
{
    if (!address || !*address)
        return;
    std::string target = address;
    if (target.rfind("mailto:", 0) != 0)
        target = "mailto:" + target;
    openWithDesktop(target);
}

void gotoWeb()
{
    showWebPage(kMakerWebPage);
}

void gotoMail()
{
    createEmail(kSupportEmail);
}
