#include "editor/SaveFileChooser.h"

#include <cstdio>
#include <vector>

SaveFileChooser::SaveFileChooser(
    AudioEffect* effect, const char* typeName, const char* extension, const char* title)
    : selector(effect)
{
    std::snprintf(type.name, sizeof type.name, "%s", typeName);
    std::snprintf(type.dosType, sizeof type.dosType, "%s", extension);
    request.command = kVstFileSave;
    request.type = kVstFileType;
    request.nbFileTypes = 1;
    request.fileTypes = &type;
    std::snprintf(request.title, sizeof request.title, "%s", title);
}

std::string SaveFileChooser::choose(const std::string& initial, std::size_t capacity)
{
    std::string start = initial;
    std::vector<char> answer(capacity, '\0');
    request.initialPath = start.data();
    request.returnPath = answer.data();
    request.sizeReturnPath = static_cast<VstInt32>(capacity);
    const long chosen = selector.run(&request);
    request.initialPath = nullptr;
    request.returnPath = nullptr;
    return chosen == 0 ? std::string() : std::string(answer.data());
}
