#include "host/PluginRecording.h"

#include "host/HostError.h"
#include "host/PluginHost.h"
#include "notes/OutputTarget.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

PluginRecording::PluginRecording(PluginHost& host, const std::string& path)
    : path_(path)
{
    if (path.empty())
        throw UsageError("option --record needs a file name");
    if (path.size() >= kLongestName)
        throw HostError(path.substr(0, 40) + "...: cannot record: the plug-in takes file names of "
            + std::to_string(kLongestName - 1) + " bytes at most");
    // The plug-in does not report a failed write when it is suspended, so what can be seen
    // beforehand is checked here, where the user can still be told: the name, its folder and
    // the file it replaces.
    OutputTarget target;
    std::string reason;
    if (!FindOutputTarget(path, target, reason))
        throw HostError(path + ": cannot record: " + reason);
    const fs::path folder = fs::path(target.path).has_parent_path()
        ? fs::path(target.path).parent_path()
        : fs::path(".");
    if (::access(folder.c_str(), W_OK) != 0)
        throw HostError(path + ": cannot record: cannot write a file in folder " + folder.string()
            + ": " + std::strerror(errno));
    if (::access(target.path.c_str(), F_OK) == 0 && ::access(target.path.c_str(), W_OK) != 0)
        throw HostError(path + ": cannot record: " + std::strerror(errno));
    std::error_code error;
    existedBefore_ = fs::exists(path, error);
    if (existedBefore_)
        timeBefore_ = fs::last_write_time(path, error);

    if (host.dispatch(
            effVendorSpecific, kSetOutputFileOpcodeIndex, 0, const_cast<char*>(path_.c_str()))
        != 1)
        throw HostError(host.path()
            + ": the plug-in does not take a recording file name "
              "(--record works with the TAVI plug-in only)");
    host.effect()->setParameter(host.effect(), kFileOutParameter, 1.0f);
}

std::string PluginRecording::failure(bool notesHeard) const
{
    if (notesHeard && !written())
        return path_ + ": the plug-in heard notes but could not write its recording";
    return "";
}

void PluginRecording::confirm(bool notesHeard) const
{
    if (const std::string why = failure(notesHeard); !why.empty())
        throw HostError(why);
}

bool PluginRecording::written() const
{
    std::error_code error;
    if (!fs::exists(path_, error))
        return false;
    return !existedBefore_ || fs::last_write_time(path_, error) != timeBefore_;
}
