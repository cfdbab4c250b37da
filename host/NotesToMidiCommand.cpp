// tavi notes-to-midi: converts a notes file into a Standard MIDI File.

#include "host/CommandLine.h"
#include "host/HostError.h"
#include "midifile/TransMid.h"
#include "notes/OutputTarget.h"
#include "notes/TFStream.h"
#include "notes/TNotes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kHelp = R"(Usage: tavi notes-to-midi FILE.tnotes OUT.mid

Reads a notes file and writes its notes as a Standard MIDI File (format 1, 120 ticks per
quarter note) through the plug-in's own MIDI file export: one MIDI track per note track,
with its name; program changes, channels and velocities of the notes; the document's
copyright, tempo, time and key signature in the first track. Notes that are disabled,
excluded or skipped, or on a channel outside 1..16, are left out.

When the document has bars, they serve as a tempo map: each bar gets the tempo that makes
it last as long as it does (changes of 2% or less are ignored), and a first bar shorter than
half a second is lengthened to the second bar's length by moving every note later.

OUT.mid is replaced only once the whole file was written.

Options:
  --help   show this text
)";

} // namespace

int runNotesToMidiCommand(const std::vector<std::string>& args)
{
    const CommandLine line(args, {});
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(2, 2);
    const std::string& input = line.positional()[0];
    const std::string& output = line.positional()[1];
    if (IsSameFile(output, input))
        throw UsageError(output + ": the MIDI file would overwrite the input " + input
            + "; choose another name");

    TNotes notes;
    std::string error;
    if (!TFStream::Load(input.c_str(), notes, error))
        throw HostError(error);
    // The plug-in pads a short first bar when it saves its recording; do the same.
    const bool padFirstBar = true;
    if (!TFStream::SaveWith(
            output.c_str(),
            [&](TBaseStream& stream) { Notes::transmid(notes, stream, padFirstBar); }, error))
        throw HostError(error);
    return 0;
}
