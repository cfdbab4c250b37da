#pragma once

#include <string>
#include <vector>

// The TAVI plug-in that commands load when --plugin is not given.

// The places to look, in order: the bundle beside the program (the build folder), the bundle
// where an install put it relative to the program (<prefix>/lib/vst for <prefix>/bin/tavi),
// the bundle in each folder of vstPath (VST_PATH, folders separated by ':'), and in
// home/.vst. programDir ends with '/'; vstPath and home may be null or empty.
std::vector<std::string> pluginPlaces(
    const std::string& programDir, const char* vstPath, const char* home);

// The first of pluginPlaces (for this program and its environment) that exists, else the
// bundle of the build folder tavi was built in when that exists (programs of that build which
// do not lie beside the bundle), else the installed place, which the error then names.
std::string defaultPluginPath();
