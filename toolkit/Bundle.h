#pragma once

#include <string>

// Where the plug-in's bundle lies (".../TAVI.vst"); its images are in Contents/Resources.
// The editor base finds it from the plug-in's own shared object; tests and programs that
// link the toolkit directly set it themselves. User-interface thread.
void setBundlePath(const std::string& path);
std::string getBundlePath();
// The bundle's resource folder, ending in "/".
std::string getResourceFolder();
// The bundle that holds the shared object containing `address` (three path components
// above the file), or "" when it cannot be found.
std::string findBundleOf(const void* address);
