// tavi devices: lists the MIDI devices the TAVI plug-in can play on, with their numbers.

#include "host/CommandLine.h"
#include "host/JackMessages.h"
#include "routing/MIDIUtil.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kHelp = R"(Usage: tavi devices

Lists the MIDI devices that the TAVI plug-in's MIDI output ("MIDI Out Device", parameter 88)
can play on: the MIDI inputs of the JACK clients now running (synthesizers such as
FluidSynth, hardware ports behind a2jmidid, DAW tracks), one a line as NUMBER NAME. Give
either to --midi-device of tavi run and tavi convert. Never starts a JACK server. When there
is none, stdout stays empty and one line on stderr says why.
)";

} // namespace

int runDevicesCommand(const std::vector<std::string>& args)
{
    const CommandLine line(args, {});
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(0, 0);
    keepJackMessagesQuiet();
    const std::vector<std::string> names = MIDIUtil::getDeviceNames();
    if (names.empty()) {
        std::fprintf(stderr,
            "tavi devices: no MIDI devices: no JACK server is running, or no JACK client has a "
            "MIDI input\n");
        return 0;
    }
    for (std::size_t device = 0; device < names.size(); ++device)
        std::printf("%zu %s\n", device, names[device].c_str());
    return 0;
}
