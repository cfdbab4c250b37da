#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Folders and paths of the desktop: the user's Documents folder (where the effect writes its
// recording by default), the conversion between paths and file specifications used by the file
// selector, and the shortening of a path for display.
//
// All functions here run on the user-interface thread (or at construction of the effect); they
// read the environment and the file system and may allocate.

// Folder types, as four-character codes.
constexpr std::uint32_t folderType(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24)
        | (std::uint32_t(std::uint8_t(code[1])) << 16) | (std::uint32_t(std::uint8_t(code[2])) << 8)
        | std::uint32_t(std::uint8_t(code[3]));
}
constexpr std::uint32_t kDocumentsFolderType = folderType("docs");
constexpr std::uint32_t kDesktopFolderType = folderType("desk");
constexpr std::uint32_t kPreferencesFolderType = folderType("pref");
constexpr std::uint32_t kTemporaryFolderType = folderType("temp");

// The folder of that type, without a trailing "/", or "" when there is none or the type is
// unknown. Nothing is created. Documents: the XDG documents folder (user-dirs.dirs), else
// $HOME/Documents, else $HOME; desktop likewise with XDG_DESKTOP_DIR and $HOME/Desktop;
// preferences: $XDG_CONFIG_HOME, else $HOME/.config; temporary: $TMPDIR, else /tmp.
std::string nativeFindFolder(std::uint32_t type);

// The Documents folder followed by "/"; just "/" when no folder can be found. Appending a file
// name gives a full path.
std::string getUserDocFolder();

// path when it has no more than length characters; otherwise its first k characters, "..." and
// its last k characters, with k = (length - 3) / 2. Meant for length >= 2; smaller lengths give
// "...".
std::string shortPath(const std::string& path, int length);

// On this platform a file specification is the path itself.
struct FSSpec {
    std::string path;
};

constexpr int noErr = 0;
constexpr int bdNamErr = -37; // the answer for a missing or empty path

// Copies path into spec. Answers noErr, or bdNamErr for a null or empty path (spec unchanged).
int path2fss(FSSpec& spec, const char* path);

// Copies the path held by the file specification into path, a buffer of size bytes, always
// zero-terminated (cut when the buffer is too small; nothing is written when size is 0).
void fss2path(char* path, std::size_t size, const FSSpec& spec);
