#include "toolkit/Bundle.h"

#include <dlfcn.h>
#include <filesystem>

namespace {

std::string& bundlePath()
{
    static std::string path;
    return path;
}

} // namespace

void setBundlePath(const std::string& path)
{
    bundlePath() = path;
}

std::string getBundlePath()
{
    return bundlePath();
}

std::string getResourceFolder()
{
    const std::string& bundle = bundlePath();
    if (bundle.empty())
        return "";
    return bundle + (bundle.back() == '/' ? "" : "/") + "Contents/Resources/";
}

std::string findBundleOf(const void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return "";
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        path = info.dli_fname;
    // .../TAVI.vst/Contents/x86_64-linux/TAVI.so: drop the file, its folder and Contents.
    for (int i = 0; i < 3; ++i) {
        if (!path.has_parent_path() || path.parent_path() == path)
            return "";
        path = path.parent_path();
    }
    return path.string();
}
