#pragma once

#include "core/VstInterface.h"

#include <string>
#include <vector>

class AudioEffect;

// A file dialog for a VstFileSelect request. run answers the number of files chosen (0 when
// cancelled). Load and folder requests go to the host's own selector when the host can
// do both "openFileSelector" and "closeFileSelector"; otherwise (and always for saving) the
// system's: `zenity`, else `kdialog`, when installed, else a small dialog of the toolkit's own
// (a window with a path entry). Titles: "Select a Destination" (save), "Select Directory"
// (folder), "Select a File to Open" (one file), "Select Files to Open" (several), unless the
// request carries its own. The chosen path goes into returnPath (cut to sizeReturnPath);
// several paths go into returnMultiplePaths, kept until the selector is destroyed.
//
// User-interface thread only; run blocks until the user answers.
class CFileSelector {
public:
    explicit CFileSelector(AudioEffect* effect);
    virtual ~CFileSelector();
    CFileSelector(const CFileSelector&) = delete;
    CFileSelector& operator=(const CFileSelector&) = delete;

    virtual long run(VstFileSelect* vstFileSelect);

    // Which dialog a request would use: "host", "zenity", "kdialog" or "own".
    std::string dialogKind(const VstFileSelect* vstFileSelect) const;

protected:
    // The system dialog: the chosen paths, empty when cancelled.
    std::vector<std::string> runSystemDialog(
        const VstFileSelect& request, const std::string& title);

    AudioEffect* effect;
    VstFileSelect* hostRequest = nullptr; // a request the host's selector still holds
    std::vector<char*> multiplePaths; // owned answers of multiple-file requests
    char** multiplePathList = nullptr;
};

// The first of `names` found as an executable on $PATH, or "".
std::string findProgramOnPath(const std::vector<std::string>& names);
