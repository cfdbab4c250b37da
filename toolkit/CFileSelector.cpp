#include "toolkit/CFileSelector.h"

#include "core/AudioEffectX.h"
#include "toolkit/PathDialog.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* defaultTitle(VstInt32 command)
{
    switch (command) {
    case kVstFileSave:
        return "Select a Destination";
    case kVstDirectorySelect:
        return "Select Directory";
    case kVstFileLoad:
        return "Select a File to Open";
    default:
        return "Select Files to Open";
    }
}

// Runs argv and answers its standard output, or "" with ok false when it did not exit 0.
std::string runForOutput(const std::vector<std::string>& argv, bool& ok)
{
    ok = false;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    close(pipeEnds[0]);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

std::vector<std::string> splitLines(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Name patterns of the request's file types ("*.mid"), for the dialogs' filters.
std::vector<std::string> patterns(const VstFileSelect& request)
{
    std::vector<std::string> result;
    for (VstInt32 i = 0; request.fileTypes && i < request.nbFileTypes; ++i) {
        const VstFileType& type = request.fileTypes[i];
        const char* extension = type.unixType[0] ? type.unixType : type.dosType;
        if (extension[0])
            result.push_back(std::string("*.") + extension);
    }
    return result;
}

} // namespace

std::string findProgramOnPath(const std::vector<std::string>& names)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return "";
    const std::vector<std::string> folders = splitLines(path, ':');
    for (const std::string& name : names) {
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return "";
}

CFileSelector::CFileSelector(AudioEffect* owner)
    : effect(owner)
{ }

CFileSelector::~CFileSelector()
{
    if (hostRequest)
        if (auto* host = dynamic_cast<AudioEffectX*>(effect))
            host->closeFileSelector(hostRequest);
    for (char* path : multiplePaths)
        delete[] path;
    delete[] multiplePathList;
}

std::string CFileSelector::dialogKind(const VstFileSelect* request) const
{
    if (request && request->command != kVstFileSave) {
        if (auto* host = dynamic_cast<AudioEffectX*>(effect);
            host && host->canHostDo("openFileSelector") && host->canHostDo("closeFileSelector"))
            return "host";
    }
    if (!findProgramOnPath({ "zenity" }).empty())
        return "zenity";
    if (!findProgramOnPath({ "kdialog" }).empty())
        return "kdialog";
    return "own";
}

std::vector<std::string> CFileSelector::runSystemDialog(
    const VstFileSelect& request, const std::string& title)
{
    const bool save = request.command == kVstFileSave;
    const bool folder = request.command == kVstDirectorySelect;
    const bool multiple = request.command == kVstMultipleFilesLoad;
    const std::string initial = request.initialPath ? request.initialPath : "";
    const std::vector<std::string> filters = patterns(request);

    std::vector<std::string> argv;
    char separator = '\n';
    const std::string zenity = findProgramOnPath({ "zenity" });
    const std::string kdialog = zenity.empty() ? findProgramOnPath({ "kdialog" }) : "";
    if (!zenity.empty()) {
        argv = { zenity, "--file-selection", "--title=" + title };
        if (save)
            argv.insert(argv.end(), { "--save", "--confirm-overwrite" });
        if (folder)
            argv.emplace_back("--directory");
        if (multiple)
            argv.insert(argv.end(), { "--multiple", "--separator=\n" });
        if (!initial.empty())
            argv.push_back("--filename=" + initial);
        if (!filters.empty() && !folder) {
            std::string filter = "--file-filter=";
            for (const std::string& pattern : filters)
                filter += pattern + " ";
            argv.push_back(filter);
        }
    } else if (!kdialog.empty()) {
        argv = { kdialog, "--title", title };
        argv.emplace_back(save ? "--getsavefilename"
                : folder       ? "--getexistingdirectory"
                               : "--getopenfilename");
        argv.push_back(initial.empty() ? "." : initial);
        if (multiple) {
            argv.insert(argv.end(), { "--multiple", "--separate-output" });
        }
        if (!filters.empty() && !folder) {
            std::string filter;
            for (const std::string& pattern : filters)
                filter += pattern + " ";
            argv.push_back(filter);
        }
    } else {
        std::string chosen;
        if (!runPathDialog(title, initial, chosen) || chosen.empty())
            return {};
        return { chosen };
    }
    bool ok = false;
    const std::string output = runForOutput(argv, ok);
    if (!ok)
        return {};
    return splitLines(output, separator);
}

long CFileSelector::run(VstFileSelect* request)
{
    if (!request)
        return 0;
    if (dialogKind(request) == "host") {
        auto* host = dynamic_cast<AudioEffectX*>(effect);
        if (hostRequest) {
            host->closeFileSelector(hostRequest);
            hostRequest = nullptr;
        }
        if (!host->openFileSelector(request))
            return 0;
        hostRequest = request;
        return request->command == kVstMultipleFilesLoad ? request->nbReturnPath : 1;
    }

    const std::string title = request->title[0] ? request->title : defaultTitle(request->command);
    const std::vector<std::string> chosen = runSystemDialog(*request, title);
    if (chosen.empty())
        return 0;

    if (request->command == kVstMultipleFilesLoad) {
        for (char* path : multiplePaths)
            delete[] path;
        multiplePaths.clear();
        delete[] multiplePathList;
        multiplePathList = new char*[chosen.size()];
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            char* copy = new char[chosen[i].size() + 1];
            std::memcpy(copy, chosen[i].c_str(), chosen[i].size() + 1);
            multiplePaths.push_back(copy);
            multiplePathList[i] = copy;
        }
        request->returnMultiplePaths = multiplePathList;
        request->nbReturnPath = static_cast<VstInt32>(chosen.size());
        return static_cast<long>(chosen.size());
    }

    if (request->returnPath && request->sizeReturnPath > 0) {
        const std::size_t room = static_cast<std::size_t>(request->sizeReturnPath) - 1;
        if (chosen[0].size() > room)
            return 0; // a path that does not fit would name another file
        std::memcpy(request->returnPath, chosen[0].c_str(), chosen[0].size() + 1);
    } else {
        return 0;
    }
    request->nbReturnPath = 1;
    return 1;
}
