#pragma once

#include "core/VstInterface.h"
#include "editor/CNativeFileSelector.h"

#include <cstddef>
#include <string>

class AudioEffect;

// What the editor's pages ask when they need the name of a file to write (a recording, the
// log): the system's file selector, saving one kind of file, under one title. User-interface
// thread only; choose blocks until the user answers.
class SaveFileChooser {
public:
    SaveFileChooser(
        AudioEffect* effect, const char* typeName, const char* extension, const char* title);
    SaveFileChooser(const SaveFileChooser&) = delete;
    SaveFileChooser& operator=(const SaveFileChooser&) = delete;

    // Asks, starting at `initial`: the path chosen, shorter than `capacity` characters, or ""
    // when the user cancels.
    std::string choose(const std::string& initial, std::size_t capacity);

private:
    CNativeFileSelector selector;
    VstFileSelect request {};
    VstFileType type {};
};
