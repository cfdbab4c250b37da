#include "notes/OutputTarget.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permissions a new file gets: everything the umask allows of rw-rw-rw-. umask can only
// be read by setting it, so this is done once.
mode_t NewFilePermissions()
{
    static const mode_t permissions = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return permissions;
}

// Follows a chain of symbolic links to the name it ends at, which need not exist. Empty, with
// the reason, for a loop or an unreadable link.
std::string FollowLinks(const std::string& fileName, std::string& reason)
{
    std::string name = fileName;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status;
        if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return name;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), link, sizeof link - 1);
        if (length < 0) {
            reason = std::strerror(errno);
            return std::string();
        }
        const std::string to(link, std::size_t(length));
        const auto slash = name.find_last_of('/');
        name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    reason = std::strerror(ELOOP);
    return std::string();
}

} // namespace

bool FindOutputTarget(const std::string& fileName, OutputTarget& target, std::string& reason)
{
    target.replace = true;
    target.permissions = NewFilePermissions();
    struct stat status;
    if (::stat(fileName.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            reason = std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            // Opened by the given name: names such as /dev/stdout or a shell's /dev/fd/63 lead
            // to their pipe only when the system follows them itself.
            target.path = fileName;
            target.replace = false;
            return true;
        }
        char* resolved = ::realpath(fileName.c_str(), nullptr);
        target.path = resolved ? resolved : fileName;
        std::free(resolved);
        target.permissions = status.st_mode & 07777;
        return true;
    }
    // A new file, or a link to a file yet to be made: the file the link names is made.
    target.path = FollowLinks(fileName, reason);
    return !target.path.empty();
}

TemporaryFile CreateTemporaryBeside(const OutputTarget& target, std::string& reason)
{
    // In the destination's folder, so that the rename never crosses file systems.
    const auto slash = target.path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.path.substr(0, slash + 1);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, "tavi-%d-%08x.tmp", int(getpid()), unsigned(random()));
        TemporaryFile file { folder + name, -1 };
        file.descriptor
            = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file.descriptor >= 0) {
            // Set explicitly: the umask must not narrow an old file's permissions.
            ::fchmod(file.descriptor, target.permissions);
            return file;
        }
        if (errno != EEXIST) {
            reason = std::strerror(errno);
            return {};
        }
    }
    reason = std::strerror(EEXIST);
    return {};
}

namespace {

// The absolute, link-free name of the file an output makes or replaces; empty for a name that
// is written through (a device, FIFO or socket) or cannot be followed.
std::string DestinationOf(const std::string& fileName)
{
    OutputTarget target;
    std::string reason;
    if (fileName.empty() || !FindOutputTarget(fileName, target, reason) || !target.replace)
        return std::string();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target.path, error);
    if (error)
        return std::string();
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : canonical.string();
}

} // namespace

bool IsSameDestination(const std::string& a, const std::string& b)
{
    if (IsSameFile(a, b))
        return true;
    const std::string first = DestinationOf(a);
    return !first.empty() && first == DestinationOf(b);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
