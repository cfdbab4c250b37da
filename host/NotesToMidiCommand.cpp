// tavi notes-to-midi: converts a notes file into a Standard MIDI File.

#include "host/CommandLine.h"
#include "host/HostError.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kHelp = R"(Usage: tavi notes-to-midi FILE.tnotes OUT.mid

Reads a notes file and writes its notes as a Standard MIDI File through the plug-in's own
MIDI file export (tracks, programs, channels, tempo, time and key signature, and the bars as
a tempo map).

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
    throw HostError("converting notes files to MIDI is not available yet");
}
