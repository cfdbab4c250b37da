#include "editor/CNativeFileSelector.h"

#include "platform/Folders.h"

long CNativeFileSelector::run(VstFileSelect* request)
{
    if (!request)
        return 0;
    char* initialPath = request->initialPath;
    FSSpec initial;
    std::string initialText;
    if (path2fss(initial, initialPath) == noErr)
        initialText = initial.path;
    request->initialPath = initialText.empty() ? initialPath : initialText.data();

    const long chosen = CFileSelector::run(request);

    if (chosen > 0 && request->returnPath && request->sizeReturnPath > 0) {
        FSSpec answer;
        if (path2fss(answer, request->returnPath) == noErr)
            fss2path(
                request->returnPath, static_cast<std::size_t>(request->sizeReturnPath), answer);
    }
    request->initialPath = initialPath;
    return chosen;
}
