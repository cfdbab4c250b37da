#include "tests/routing/RecordingFileFixture.h"

#include <cstdio>
#include <sstream>

namespace tavi::test {

TReadMidi readMidiWithMido(const std::string& path)
{
    static const char script[] = R"PY(
import sys, mido
try:
    midi = mido.MidiFile(sys.argv[1])
except Exception as e:
    print("ERROR", str(e).replace("\n", " "))
    sys.exit(0)
now = 0.0
sounding = {}
notes = []
for message in midi:
    now += message.time
    if message.type == "copyright":
        print("COPYRIGHT", message.text)
    elif message.type == "note_on" and message.velocity > 0:
        sounding[(message.channel, message.note)] = (now, message.velocity)
    elif message.type in ("note_off", "note_on"):
        start = sounding.pop((message.channel, message.note), None)
        if start is not None:
            notes.append((start[0], message.note, start[1], message.channel, now - start[0]))
for start, key, velocity, channel, duration in sorted(notes):
    print("NOTE", key, velocity, channel, "%.6f" % start, "%.6f" % duration)
print("OK")
)PY";
    TReadMidi result;
    std::string command = "/usr/bin/python3 -c '";
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so the whole
    // script can travel as one single-quoted shell argument.
    for (char c : std::string(script))
        command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // Standard error is merged into the pipe, so a Python traceback or a missing module ends up in
    // `error` rather than being lost.
    command += "' '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        result.error = "cannot run python3";
        return result;
    }
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "NOTE") {
            TReadNote note {};
            words >> note.key >> note.velocity >> note.channel >> note.start >> note.duration;
            result.notes.push_back(note);
        } else if (kind == "COPYRIGHT") {
            result.copyright.push_back(line.substr(10));
        } else if (kind == "OK") {
            result.ok = true;
        } else {
            // The script's own "ERROR ..." line, tracebacks and any other unexpected output all
            // accumulate here, one line each.
            result.error += line + "\n";
        }
    }
    return result;
}

} // namespace tavi::test
