#include "platform/Folders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        // getpwuid_r rather than getpwuid: another thread of the host may use the static one.
        struct passwd entry { };
        struct passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found
            && found->pw_dir)
            home = found->pw_dir;
    }
    return withoutTrailingSlashes(home);
}

std::string configHome(const std::string& home)
{
    std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return withoutTrailingSlashes(config);
    return home.empty() ? "" : home + "/.config";
}

// The value of key (XDG_DOCUMENTS_DIR, ...) in user-dirs.dirs, with $HOME expanded, or "".
// The file holds lines KEY="$HOME/path" or KEY="/absolute/path"; a value of "$HOME/" alone
// means the folder is switched off and is answered as "".
std::string userDirFromConfig(const std::string& key, const std::string& home)
{
    std::string config = configHome(home);
    if (config.empty())
        return "";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        if (line.compare(start, key.size(), key) != 0
            || line.compare(start + key.size(), 1, "=") != 0)
            continue;
        std::string value = line.substr(start + key.size() + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty())
                continue;
            path = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            path = value;
        } else {
            continue;
        }
        path = withoutTrailingSlashes(path);
        return path == home ? "" : path;
    }
    return "";
}

std::string userFolder(const char* xdgKey, const char* fallbackName)
{
    std::string home = homeFolder();
    std::string configured = userDirFromConfig(xdgKey, home);
    if (isDirectory(configured))
        return configured;
    if (!home.empty() && isDirectory(home + "/" + fallbackName))
        return home + "/" + fallbackName;
    return home == "/" ? "" : home;
}

} // namespace

std::string nativeFindFolder(std::uint32_t type)
{
    switch (type) {
    case kDocumentsFolderType:
        return userFolder("XDG_DOCUMENTS_DIR", "Documents");
    case kDesktopFolderType:
        return userFolder("XDG_DESKTOP_DIR", "Desktop");
    case kPreferencesFolderType:
        return configHome(homeFolder());
    case kTemporaryFolderType: {
        std::string temporary = withoutTrailingSlashes(environment("TMPDIR"));
        return isDirectory(temporary) ? temporary : "/tmp";
    }
    default:
        return "";
    }
}

std::string getUserDocFolder()
{
    return nativeFindFolder(kDocumentsFolderType) + "/";
}

std::string shortPath(const std::string& path, int length)
{
    if (length >= 0 && path.size() <= static_cast<std::size_t>(length))
        return path;
    int k = (length - 3) / 2; // truncated toward 0: lengths 2 to 4 give 0
    if (k < 0)
        k = 0;
    std::size_t keep = static_cast<std::size_t>(k);
    return path.substr(0, keep) + "..." + path.substr(path.size() - keep);
}

int path2fss(FSSpec& spec, const char* path)
{
    if (!path || !*path)
        return bdNamErr;
    spec.path = path;
    return noErr;
}

void fss2path(char* path, std::size_t size, const FSSpec& spec)
{
    if (!path || size == 0)
        return;
    std::size_t count = std::min(spec.path.size(), size - 1);
    std::memcpy(path, spec.path.data(), count);
    path[count] = '\0';
}
