#include "host/DefaultPlugin.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unistd.h>

std::vector<std::string> pluginPlaces(
    const std::string& programDir, const char* vstPath, const char* home)
{
    const std::string bundlePlugin = TAVI_BUNDLE_PLUGIN;
    std::vector<std::string> places = { programDir + bundlePlugin,
        programDir + TAVI_VST_DIR_FROM_PROGRAM + "/" + bundlePlugin };
    const std::string folders = vstPath ? vstPath : "";
    std::string::size_type start = 0;
    while (start <= folders.size()) {
        const std::string::size_type end = std::min(folders.find(':', start), folders.size());
        std::string folder = folders.substr(start, end - start);
        // An empty entry names no folder (not the working folder, as it would for PATH).
        if (!folder.empty()) {
            if (folder.back() != '/')
                folder += '/';
            places.push_back(folder + bundlePlugin);
        }
        start = end + 1;
    }
    if (home && *home)
        places.push_back(std::string(home) + "/.vst/" + bundlePlugin);
    return places;
}

namespace {

// The folder of this program, ending with '/', or empty when it cannot be told.
std::string programFolder()
{
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return "";
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1);
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

} // namespace

std::string defaultPluginPath()
{
    const std::string programDir = programFolder();
    if (programDir.empty())
        return TAVI_BUILT_PLUGIN;
    const std::vector<std::string> places
        = pluginPlaces(programDir, std::getenv("VST_PATH"), std::getenv("HOME"));
    for (const std::string& place : places) {
        if (exists(place))
            return place;
    }
    return exists(TAVI_BUILT_PLUGIN) ? TAVI_BUILT_PLUGIN : places[1];
}
