// tavi convert: turns a recording into a MIDI file by streaming it through the plug-in.

#include "host/AudioToMidi.h"
#include "host/CommandLine.h"
#include "host/HostError.h"
#include "host/PluginLevelPicture.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kHelp
    = R"(Usage: tavi convert INPUT -o OUT.mid [--csv] [--block N] [--polyphony P]
                    [--sensitivity DB] [--velocity V] [--record REC.mid] [--plugin PATH]
                    [--midi-device NAME|NUMBER [--realtime]]
                    [--picture OUT.png [--picture-frames]]

Streams INPUT through the TAVI plug-in as a host does during playback, collects the MIDI
notes it sends, and writes them as a Standard MIDI File. Time 0 of the file is the first
sample of INPUT; notes still sounding at the end end with the audio. Reads what libsndfile
reads (WAV, FLAC, OGG, AIFF, ...); several channels are mixed to mono.

Options:
  -o, --output OUT.mid  the MIDI file to write (replaced only once complete)
  --csv                 print the notes on stdout as CSV (onset_s,offset_s,key,velocity,
                        channel), instead of or besides the MIDI file
  --block N             samples per block, 1 to 65536 (default 512)
  --polyphony P         0 to 1: how many notes may sound together (default 0.13)
  --sensitivity DB      -40 to 0 dB: the quietest level that counts (default -35)
  --velocity V          1 to 127: MIDI velocity of every note (default 100)
  --record REC.mid      also let the plug-in write its own recording to REC.mid, as it does
                        in a DAW with its file output on: per-batch velocities, written when
                        the plug-in is suspended at the end (nothing when it heard no notes)
  --midi-device NAME|NUMBER
                        also let the plug-in play the notes live on this MIDI device (a JACK
                        MIDI input, as tavi devices lists them) while INPUT streams
  --realtime            stream no faster than INPUT plays (with --midi-device: hear it in time;
                        without it every note still reaches the device, as fast as it takes
                        them)
  --picture OUT.png     also draw what the plug-in heard as one picture, in the colours of
                        its level display: one column per 50 ms, three rows per note from
                        C1 (bottom) to B7 (top, C4 = MIDI key 60), a note's level in shades of
                        blue, recognised notes in orange, seconds along the bottom. At most
                        16,000 columns (16,052 x 290 pixels): longer files get wider columns
                        (100 ms, 150 ms, ...), each showing the loudest level and every note of
                        its span
  --picture-frames      with --picture: one column per 10 ms analysis frame (same limit)
  --plugin PATH         the plug-in's shared object (default: the TAVI plug-in built with tavi)
  --help                show this text
)";

// "-o X" is the one short option; the common parser knows only long ones.
std::vector<std::string> expandShortOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> expanded;
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        expanded.push_back(arg == "-o" ? "--output" : arg);
    }
    for (std::size_t i = expanded.size(); i < args.size(); ++i)
        expanded.push_back(args[i]);
    return expanded;
}

} // namespace

int runConvertCommand(const std::vector<std::string>& args)
{
    const CommandLine line(expandShortOptions(args),
        { "output", "block", "polyphony", "sensitivity", "velocity", "plugin", "record",
            "midi-device", "picture" },
        { "csv", "realtime", "picture-frames" });
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(1, 1);
    const bool csv = line.has("csv");
    const std::string outputPath = line.value("output");
    if (!line.has("output") && !csv && !line.has("record") && !line.has("midi-device")
        && !line.has("picture"))
        throw UsageError("say where the notes go: -o OUT.mid, --csv, or both (and/or --record "
                         "REC.mid, --midi-device NAME, --picture OUT.png)");
    if (line.has("output") && outputPath.empty())
        throw UsageError("option --output needs a file name");

    AudioToMidiSettings settings;
    settings.pluginPath = line.value("plugin", defaultPluginPath());
    settings.blockSize = static_cast<int>(line.integer("block", 512, 1, 65536));
    settings.recordPath = line.value("record");
    if (line.has("record") && settings.recordPath.empty())
        throw UsageError("option --record needs a file name");
    settings.midiDevice = line.value("midi-device");
    if (line.has("midi-device") && settings.midiDevice.empty())
        throw UsageError("option --midi-device needs a device name or number");
    settings.realtime = line.has("realtime");
    settings.picturePath = line.value("picture");
    if (line.has("picture") && settings.picturePath.empty())
        throw UsageError("option --picture needs a file name");
    if (line.has("picture-frames") && !line.has("picture"))
        throw UsageError("--picture-frames goes with --picture OUT.png");
    settings.pictureFrames = line.has("picture-frames");
    // The plug-in's parameters 0, 1 and 2 read these user units from text.
    const char* const names[] = { "polyphony", "sensitivity", "velocity" };
    for (int index = 0; index < 3; ++index)
        if (line.has(names[index]))
            settings.parameters.emplace_back(index, line.value(names[index]));

    const std::string& inputPath = line.positional()[0];
    const bool terminal = ::isatty(STDERR_FILENO);
    int lastPercent = -1;
    bool progressShown = false;
    settings.progress = [&](std::int64_t done, std::int64_t total) {
        // Only where a person watches, and only for material long enough to wait on.
        if (!terminal || total <= 0 || total < 60LL * 44100)
            return;
        const int percent = static_cast<int>(100 * done / total);
        if (percent != lastPercent) {
            std::fprintf(stderr, "\r%s: %d%%", inputPath.c_str(), percent);
            lastPercent = percent;
            progressShown = true;
        }
    };

    const AudioToMidiResult result = convertAudioToNotes(inputPath, settings);
    if (progressShown)
        std::fprintf(stderr, "\n");

    if (line.has("output"))
        writeNotesMidiFile(outputPath, result);
    if (csv)
        writeNotesCsv(stdout, result);
    // The picture last: a picture that cannot be written never costs the notes.
    if (result.picture)
        writeLevelPicture(settings.picturePath, *result.picture);

    // With --csv, stdout carries only the table.
    std::FILE* summary = csv ? stderr : stdout;
    std::fprintf(summary, "%zu notes found in %.2f s of %s.\n", result.notes.size(),
        static_cast<double>(result.samples) / result.sampleRate, inputPath.c_str());
    if (line.has("output"))
        std::fprintf(summary, "MIDI file written: %s\n", outputPath.c_str());
    if (result.picture)
        std::fprintf(summary, "Picture written: %s (%ld columns of %.0f ms, %ld x %ld pixels)\n",
            settings.picturePath.c_str(), result.picture->columns(),
            result.picture->columnSeconds() * 1000, result.picture->width(),
            result.picture->height());
    if (line.has("record"))
        std::fprintf(summary,
            result.recordingWritten ? "Plug-in recording written: %s\n"
                                    : "Plug-in recording: no notes, %s not written\n",
            settings.recordPath.c_str());
    return 0;
}
