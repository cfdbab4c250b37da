#pragma once

#include <string>
#include <vector>

namespace tavi::test {

// A note of a MIDI file, in seconds from the file's start.
struct ReadNote {
    int key;
    double onset, offset;
};

// The notes of a MIDI file as Debian's mido reads them (tempo map applied), by onset.
std::vector<ReadNote> readMidiWithMido(const std::string& path);

} // namespace tavi::test
