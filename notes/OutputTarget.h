#pragma once

#include <string>
#include <sys/types.h>

// Where a file output really goes, so that writing never destroys what it should not:
// - a symbolic link is followed to its target (a dangling link to the file it names), and the
//   link stays;
// - a regular file, or a name not taken yet, is written to a temporary file beside it that
//   replaces it only once complete; a replaced file keeps its permissions;
// - a device, FIFO or socket is written through, never replaced by a regular file;
// - a folder is refused.
struct OutputTarget {
    std::string path; // the file to write: the given name, or the target of its link
    bool replace = true; // write beside and rename; false: write through `path` itself
    mode_t permissions = 0644; // for a replacing file: the old file's, else 0666 less umask
};

// Finds where `fileName` goes. Answers false with the reason in `reason` for a folder or a
// name whose link cannot be followed. Any thread.
bool FindOutputTarget(const std::string& fileName, OutputTarget& target, std::string& reason);

// A new, empty file for a replacing write, open for writing. Whoever takes it closes the
// descriptor and removes or renames the file.
struct TemporaryFile {
    std::string path; // empty when none could be made
    int descriptor = -1;
};

// Creates a new, empty file in the folder of target.path, with target.permissions and a short
// name no other file has ("tavi-PID-XXXXXXXX.tmp": a destination name of up to 255 bytes
// still leaves room for it). Written through the descriptor, it is never opened again by
// name. On failure, path is empty and `reason` says why.
TemporaryFile CreateTemporaryBeside(const OutputTarget& target, std::string& reason);

// Whether both names lead to the same existing regular file (symbolic links followed, hard
// links seen). False when either does not exist or is a device, FIFO or socket.
bool IsSameFile(const std::string& a, const std::string& b);

// Whether two outputs would be written to one file: the same existing file (IsSameFile), or
// the same file to be made, however the names spell it ("y.mid", "./y.mid", an absolute path,
// a link to it, a dangling link naming it). False for devices, FIFOs and sockets, which take
// any number of writers, and for an empty name.
bool IsSameDestination(const std::string& a, const std::string& b);
