#include "host/PluginRecording.h"

#include "host/HostError.h"
#include "host/PluginHost.h"

#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

PluginRecording::PluginRecording(PluginHost& host, const std::string& path)
    : path_(path)
{
    if (path.empty())
        throw UsageError("option --record needs a file name");
    // The plug-in does not report a failed write when it is suspended, so the folder is
    // checked here, where the user can still be told.
    const fs::path folder
        = fs::path(path).has_parent_path() ? fs::path(path).parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK) != 0)
        throw HostError(path + ": cannot write a file in folder " + folder.string());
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

bool PluginRecording::written() const
{
    std::error_code error;
    if (!fs::exists(path_, error))
        return false;
    return !existedBefore_ || fs::last_write_time(path_, error) != timeBefore_;
}
