// Feeds arbitrary bytes to the notes reader. Whatever the bytes, reading must end in a
// document or a std::runtime_error, never in a crash, an assertion, undefined behaviour or an
// unbounded allocation; and the document left behind, complete or not, must be consistent:
// it answers queries, writes, and reads back with the same notes.

#include "notes/TMemStream.h"
#include "notes/TNotes.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> bytes(data, data + size);
    TMemStream input(bytes);
    TNotes notes;
    try {
        notes.ReadFrom(input);
    } catch (const std::runtime_error&) {
    }

    TNoteArray found;
    notes.AppendPlayingNotesInSegment(found, notes.GetTime(), notes.GetEndTime());
    notes.AppendPlayingNotesInKeyRange(found, 0, 255, 0, notes.GetEndTime() / 2);
    if (notes.AllNotes.size() > 0 && found.empty())
        std::abort();

    std::vector<char> written;
    TMemStream output(written);
    notes.WriteTo(output);
    output.Rewind();
    TNotes again;
    again.ReadFrom(output); // a document we wrote must read back; an exception ends the run
    if (again.AllNotes.size() != notes.AllNotes.size() || !output.Eof())
        std::abort();
    for (std::size_t i = 0; i < notes.AllNotes.size(); ++i)
        if (again.AllNotes[i]->GetBeginTime() != notes.AllNotes[i]->GetBeginTime())
            std::abort();
    return 0;
}
