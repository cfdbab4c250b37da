// Writes the fuzzer's seed corpus: a few valid notes files into the folder given.

#include "notes/TFStream.h"
#include "notes/TMemStream.h"
#include "notes/TNotes.h"

#include <cstdio>
#include <string>

namespace {

// Saves one seed file under the folder. When TFStream::Save fails, it prints the error text to
// stderr and returns false.
bool save(const std::string& folder, const char* name, const TNotes& notes)
{
    std::string error;
    if (!TFStream::Save((folder + "/" + name).c_str(), notes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: notes_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];

    TNotes empty;

    // This document sets non-default header fields, twelve overlapping notes, two named tracks and
    // two bars, so the seeds reach those parts of the format.
    TNotes song;
    song.Copyright = "Created with TAVI VST plugin";
    song.Tempo = 96.5;
    song.Numerator = 3;
    song.KeySharps = -3;
    song.KeyMinor = 1;
    for (int i = 0; i < 12; ++i) {
        // Each note begins 5000 time units after the previous one and lasts 12000, so up to three
        // notes overlap; for example, note 2 spans 10000 to 22000. Notes 0, 4 and 8 are marked
        // skipped.
        TNote* note = song.InsertNote(TNoteTime(i * 5000), TNoteTime(i * 5000 + 12000),
            std::uint8_t(30 + i % 5), -100 * i, std::uint8_t(i * 11), std::uint8_t(1 + i % 3),
            std::uint8_t(1 + i % 16));
        if (i % 4 == 0)
            note->SetSkipped(true);
    }
    song.Tracks[1].Name = "Piano";
    song.Tracks[3].Name = "Bass";
    song.Bars.InsertBar(TBar(0, TBarInfo { 0, 3 }));
    song.Bars.InsertBar(TBar(33075, TBarInfo { 0, 3 }));

    // Six notes share the same span on consecutive keys 36 to 41.
    TNotes chord;
    for (int k = 0; k < 6; ++k)
        chord.InsertNote(100, 20000, std::uint8_t(36 + k), 0, 255, 1, 1);

    // Exits with 0 only if all three files were saved. The && chain stops at the first failure, so
    // later seeds are then not written.
    return save(folder, "empty.tnotes", empty) && save(folder, "song.tnotes", song)
            && save(folder, "chord.tnotes", chord)
        ? 0
        : 1;
}
