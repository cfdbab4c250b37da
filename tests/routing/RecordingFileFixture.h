#pragma once

// Reading back the MIDI files the recording writes, with a real reader: Debian's python3-mido.

#include <string>
#include <vector>

namespace tavi::test {

struct TReadNote {
    int key;
    int velocity;
    int channel; // 0-15
    double start; // seconds
    double duration; // seconds
};

// The notes of a MIDI file as mido reads it, in order of start; `ok` false (and a message in
// `error`) when mido refuses the file.
struct TReadMidi {
    bool ok = false;
    std::string error;
    std::vector<TReadNote> notes;
    std::vector<std::string> copyright;
};

TReadMidi readMidiWithMido(const std::string& path);

} // namespace tavi::test
