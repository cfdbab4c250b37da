// tavi convert: turns a recording into a MIDI file by streaming it through the plug-in.

#include "host/BatchConversion.h"
#include "host/CommandLine.h"
#include "host/ConvertCleanup.h"
#include "host/DefaultPlugin.h"
#include "host/FileConversion.h"
#include "host/HostError.h"
#include "host/PluginLevelPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

const char* const kHelp
    = R"(Usage: tavi convert INPUT -o OUT.mid [--csv] [--block N] [--polyphony P]
                    [--sensitivity DB] [--velocity V] [--record REC.mid] [--plugin PATH]
                    [--midi-device NAME|NUMBER [--realtime]] [--raw | clean-up options]
                    [--picture OUT.png [--picture-frames]]
       tavi convert INPUT... -o OUTDIR/ [--jobs N] [--block N] [--polyphony P]
                    [--sensitivity DB] [--velocity V] [--plugin PATH]
                    [--raw | clean-up options]

Streams INPUT through the TAVI plug-in as a host does during playback, collects the MIDI
notes it sends, and writes them as a Standard MIDI File. Time 0 of the file is the first
sample of INPUT; notes still sounding at the end end with the audio. Reads what libsndfile
reads (WAV, FLAC, OGG, AIFF, ...) at 4000 Hz and more; several channels are mixed to mono.
Unless --raw is given, a clean-up stage turns the plug-in's notes into notes a musician can
use (see below).

Many files at once: give several inputs (or one) and an output folder, and each INPUT gets
OUTDIR/<its name>.mid, converted N at a time. One progress line shows the batch; failures
are reported as they happen and the others are still written; a summary ends the run. The
exit status is 1 when any file failed.

Options:
  -o, --output OUT.mid  the MIDI file to write (replaced only once complete); a name ending
                        in / or an existing folder is an output folder
  --output-dir OUTDIR   write INPUT's notes to OUTDIR/<INPUT without extension>.mid; the
                        folder is made when missing
  --jobs N              files converted at the same time, 1 to 1024 (default: every core)
  --csv                 print the notes on stdout as CSV (onset_s,offset_s,key,velocity,
                        channel), instead of or besides the MIDI file
  --block N             samples per block, 1 to 65536 (default 512)
  --polyphony P         0 to 1: how many notes may sound together, as the plug-in's
                        Polyphony control counts in a host: "high" above 2/3, "med" above
                        1/3, "low" below; lower keeps to the loudest notes (default 0.87)
  --relative-gate G     0 to 1: the same setting counted the other way, G = 1 - P: how loud
                        against the loudest note of the moment a note must be (what
                        --polyphony meant before; --relative-gate 0.13 is --polyphony 0.87)
  --sensitivity DB      -40 to 0 dB: the quietest level that counts (default -35)
  --velocity V          1 to 127: one fixed MIDI velocity for every note (default: from the
                        audio, see --max-velocity; with --raw 100)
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
                        its span. Written after the notes
  --picture-frames      with --picture: one column per 10 ms analysis frame (same limit)
  --plugin PATH         the plug-in's shared object (default: the TAVI plug-in; see tavi --help)
  --help                show this text

--csv, --record, --midi-device, --realtime and --picture take one INPUT.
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

// The options every file is converted with. The plug-in's parameters 0, 1 and 2 read these
// user units from text (the polyphony as its relative gate); the text is checked here first, as
// the plug-in reads only as much of it as makes a number ("64.9" would be 64).
ConversionOptions readConversionOptions(const CommandLine& line)
{
    ConversionOptions options;
    options.cleanup = convertCleanupFrom(line);
    AudioToMidiSettings& settings = options.audio;
    settings.pluginPath = line.value("plugin", defaultPluginPath());
    settings.blockSize = static_cast<int>(line.integer("block", 512, 1, 65536));
    // The polyphony counts as the host's control does; the relative gate is the number the
    // plug-in's text entry reads for it, 1 - polyphony.
    if (line.has("polyphony") && line.has("relative-gate"))
        throw UsageError("give either --polyphony or --relative-gate, not both");
    if (line.has("polyphony"))
        settings.parameterValues.emplace_back(
            0, static_cast<float>(line.real("polyphony", 0, 0, 1)));
    if (line.has("relative-gate")) {
        line.real("relative-gate", 0, 0, 1);
        settings.parameters.emplace_back(0, line.value("relative-gate"));
    }
    if (line.has("sensitivity")) {
        line.real("sensitivity", 0, -40, 0);
        settings.parameters.emplace_back(1, line.value("sensitivity"));
    }
    if (line.has("velocity"))
        settings.parameters.emplace_back(2, std::to_string(line.integer("velocity", 100, 1, 127)));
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
    return options;
}

// The output folder of a batch, or empty for one file with -o OUT.mid.
std::string outputFolder(const CommandLine& line)
{
    if (line.has("output-dir")) {
        if (line.has("output"))
            throw UsageError("give either -o or --output-dir, not both");
        if (line.value("output-dir").empty())
            throw UsageError("option --output-dir needs a folder name");
        return line.value("output-dir");
    }
    const std::string output = line.value("output");
    if (!output.empty() && (output.back() == '/' || std::filesystem::is_directory(output)))
        return output;
    return "";
}

int convertOne(const CommandLine& line, ConversionOptions& options)
{
    const bool csv = line.has("csv");
    const std::string outputPath = line.value("output");
    if (!line.has("output") && !csv && !line.has("record") && !line.has("midi-device")
        && !line.has("picture"))
        throw UsageError("say where the notes go: -o OUT.mid, --csv, or both (and/or --record "
                         "REC.mid, --midi-device NAME, --picture OUT.png)");
    if (line.has("output") && outputPath.empty())
        throw UsageError("option --output needs a file name");

    const std::string& inputPath = line.positional()[0];
    const bool terminal = ::isatty(STDERR_FILENO);
    int lastPercent = -1;
    bool progressShown = false;
    options.audio.progress = [&](std::int64_t done, std::int64_t total) {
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

    checkConversionOutputs(inputPath, outputPath, options);
    const AudioToMidiResult result
        = convertWithCleanup(inputPath, options.audio, options.cleanup);
    if (progressShown)
        std::fprintf(stderr, "\n");

    // Every output that can be written is written; each one that fails is named at the end.
    std::vector<std::string> failures;
    const auto attempt = [&](const std::function<void()>& write) {
        try {
            write();
            return true;
        } catch (const HostError& error) {
            failures.emplace_back(error.what());
            return false;
        }
    };
    const bool midiWritten = line.has("output")
        && attempt([&] { writeNotesMidiFile(outputPath, result); });
    if (csv)
        writeNotesCsv(stdout, result);
    const bool pictureWritten = result.picture
        && attempt([&] { writeLevelPicture(options.audio.picturePath, *result.picture); });

    // With --csv, stdout carries only the table.
    std::FILE* summary = csv ? stderr : stdout;
    std::fprintf(summary, "%zu notes found in %.2f s of %s.\n", result.notes.size(),
        static_cast<double>(result.samples) / result.sampleRate, inputPath.c_str());
    if (midiWritten)
        std::fprintf(summary, "MIDI file written: %s\n", outputPath.c_str());
    if (pictureWritten)
        std::fprintf(summary, "Picture written: %s (%ld columns of %.0f ms, %ld x %ld pixels)\n",
            options.audio.picturePath.c_str(), result.picture->columns(),
            result.picture->columnSeconds() * 1000, result.picture->width(),
            result.picture->height());
    if (line.has("record") && result.recordingFailure.empty())
        std::fprintf(summary,
            result.recordingWritten ? "Plug-in recording written: %s\n"
                                    : "Plug-in recording: no notes, %s not written\n",
            options.audio.recordPath.c_str());
    if (!result.recordingFailure.empty())
        failures.push_back(result.recordingFailure);
    for (const std::string& failure : failures)
        std::fprintf(stderr, "tavi convert: %s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
}

// Why an output folder could not be made. A symbolic link to nothing, on the way or at the
// end, exists as a name, so the system's reason would be "File exists"; name the link instead.
std::string folderFailure(const std::filesystem::path& folder, const std::error_code& error)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // "out/" names the link "out" once its trailing separator is taken off.
    for (fs::path part = folder; part.has_relative_path(); part = part.parent_path())
        if (part.has_filename() && fs::is_symlink(fs::symlink_status(part, ignored))
            && !fs::exists(part, ignored))
            return ": " + part.string() + " is a symbolic link to "
                + fs::read_symlink(part, ignored).string() + ", which does not exist";
    return error ? ": " + error.message() : "";
}

int convertMany(
    const CommandLine& line, const ConversionOptions& options, const std::string& folder, int jobs)
{
    for (const char* single : { "csv", "record", "midi-device", "realtime", "picture" })
        if (line.has(single))
            throw UsageError(std::string("option --") + single
                + " takes one input and -o OUT.mid, not an output folder");
    const std::vector<BatchFile> files = planBatch(line.positional(), folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder))
        throw HostError(folder + ": cannot make the output folder" + folderFailure(folder, error));

    const int used = std::min<int>(jobs, static_cast<int>(files.size()));
    const BatchSummary summary
        = convertBatch(files, options, used, ::isatty(STDERR_FILENO) ? stderr : nullptr);
    std::printf("%d of %zu files converted into %s in %.1f s (%d at a time): %zu notes in "
                "%.1f s of audio.\n",
        summary.converted, files.size(), folder.c_str(), summary.elapsedSeconds, used,
        summary.notes, summary.audioSeconds);
    if (summary.failed > 0) {
        std::printf("%d failed (see above).\n", summary.failed);
        return 1;
    }
    return 0;
}

} // namespace

int runConvertCommand(const std::vector<std::string>& args)
{
    std::set<std::string> valueOptions { "output", "output-dir", "jobs", "block", "polyphony",
        "relative-gate", "sensitivity", "velocity", "plugin", "record", "midi-device", "picture" };
    std::set<std::string> flagOptions { "csv", "realtime", "picture-frames" };
    valueOptions.insert(cleanupValueOptions().begin(), cleanupValueOptions().end());
    flagOptions.insert(cleanupFlagOptions().begin(), cleanupFlagOptions().end());
    const CommandLine line(expandShortOptions(args), valueOptions, flagOptions);
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        std::fputs(kCleanupHelp, stdout);
        return 0;
    }
    line.expectPositional(1, SIZE_MAX);
    ConversionOptions options = readConversionOptions(line);
    const int jobs = static_cast<int>(line.integer("jobs", availableCores(), 1, 1024));
    const std::string folder = outputFolder(line);
    if (!folder.empty())
        return convertMany(line, options, folder, jobs);
    if (line.positional().size() > 1)
        throw UsageError("several inputs need an output folder: -o OUTDIR/ or --output-dir "
                         "OUTDIR");
    return convertOne(line, options);
}
