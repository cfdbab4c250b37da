// tavi run: streams an audio file through a plug-in as a host would during playback.

#include "core/CTAVI_vst.h"
#include "core/DecimalText.h"
#include "core/ParameterTable.h"
#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/DefaultPlugin.h"
#include "host/HostError.h"
#include "host/PluginDeviceOutput.h"
#include "host/PluginHost.h"
#include "host/PluginRecording.h"
#include "notes/OutputTarget.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kHelp = R"(Usage: tavi run INPUT [--output OUT] [--record REC.mid] [--block N] [--plugin PATH]
                [--set INDEX=TEXT]... [--midi-device NAME|NUMBER [--realtime]]

Opens and resumes a VST 2 plug-in at the sample rate of INPUT, streams INPUT through its
processReplacing in blocks of N samples, then suspends and closes it. A plug-in that reports
a latency (TAVI: its look-ahead) gets that much silence after INPUT, and its output is taken
that much later, as a DAW compensates it: OUT lines up with INPUT. Several channels are
mixed to mono; a plug-in with several inputs gets the mono signal on each, and its outputs
are mixed back to mono. Reads what libsndfile reads (WAV, FLAC, OGG, AIFF, ...).

Options:
  --output OUT      write the plug-in's output audio (.wav or .aiff: 32-bit float, exact;
                    .flac: 24-bit; .ogg: Vorbis). Nothing is left behind on failure.
  --record REC.mid  switch the TAVI plug-in's file output on: it writes its own recording of
                    the notes it heard to REC.mid when it is suspended at the end (nothing
                    when it heard no notes)
  --midi-device NAME|NUMBER
                    let the TAVI plug-in play the notes live on this MIDI device (a JACK
                    MIDI input, as tavi devices lists them) while INPUT streams
  --realtime        stream no faster than INPUT plays (with --midi-device: hear it in time;
                    without it every note still reaches the device, as fast as it takes them)
  --block N         samples per block, 1 to 65536 (default 512)
  --plugin PATH     the plug-in's shared object (default: the TAVI plug-in; see tavi --help)
  --set INDEX=TEXT  set parameter INDEX from TEXT before streaming, as a host's text entry
                    does (for TAVI: 0 polyphony as its relative gate 0..1, 0.13 being
                    "high" 0.87; 1 sensitivity -40..0 dB; 2 velocity 1..127); repeatable
  --help            show this text
)";

struct ParameterSetting {
    int index;
    std::string text;
};

std::vector<ParameterSetting> parseSettings(const std::vector<std::string>& values)
{
    std::vector<ParameterSetting> settings;
    for (const std::string& value : values) {
        const auto equals = value.find('=');
        bool valid = equals != std::string::npos && equals > 0;
        int index = 0;
        if (valid) {
            try {
                std::size_t used = 0;
                index = std::stoi(value.substr(0, equals), &used);
                valid = used == equals && index >= 0;
            } catch (const std::exception&) {
                valid = false;
            }
        }
        if (!valid)
            throw UsageError("option --set needs INDEX=TEXT, not '" + value + "'");
        settings.push_back({ index, value.substr(equals + 1) });
    }
    return settings;
}

// Why our own plug-in refuses a text for a parameter: what its text entry takes. Empty for
// other plug-ins, whose rules tavi does not know.
std::string textEntryReason(PluginHost& host, int index)
{
    const TaviParameter* parameter = findParameter(index);
    if (host.effect()->uniqueID != CTAVI_vst::kUniqueID || !parameter)
        return "";
    if (parameter->textEntry == ParamTextEntry::None)
        return ": it takes no typed value";
    return ": it takes " + textEntryRule(*parameter);
}

} // namespace

int runRunCommand(const std::vector<std::string>& args)
{
    const CommandLine line(
        args, { "output", "block", "plugin", "set", "record", "midi-device" }, { "realtime" });
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(1, 1);
    const int blockSize = static_cast<int>(line.integer("block", 512, 1, 65536));
    const std::vector<ParameterSetting> settings = parseSettings(line.values("set"));
    const std::string outputPath = line.value("output");
    if (line.has("output"))
        AudioFileWriter::checkExtension(outputPath);

    const std::string& inputPath = line.positional()[0];
    if (line.has("midi-device") && line.value("midi-device").empty())
        throw UsageError("option --midi-device needs a device name or number");
    for (const char* option : { "output", "record" }) {
        if (IsSameFile(line.value(option), inputPath))
            throw UsageError(line.value(option) + ": option --" + option
                + " would overwrite the input; choose another name");
    }
    if (IsSameDestination(line.value("output"), line.value("record")))
        throw UsageError(line.value("record")
            + ": options --output and --record would write the same file");
    AudioFileReader reader(inputPath);
    PluginHost host(line.value("plugin", defaultPluginPath()),
        static_cast<float>(reader.sampleRate()), blockSize);
    for (const ParameterSetting& setting : settings) {
        if (setting.index >= host.numParams())
            throw UsageError("option --set: the plug-in has no parameter "
                + std::to_string(setting.index));
        if (!host.setParameterFromText(setting.index, setting.text))
            throw UsageError("option --set: the plug-in's parameter "
                + std::to_string(setting.index) + " (\"" + host.parameterName(setting.index)
                + "\") refused the value '" + setting.text + "'"
                + textEntryReason(host, setting.index));
    }

    std::unique_ptr<PluginRecording> recording;
    if (line.has("record"))
        recording = std::make_unique<PluginRecording>(host, line.value("record"));

    std::unique_ptr<PluginDeviceOutput> device;
    if (line.has("midi-device"))
        device = std::make_unique<PluginDeviceOutput>(host, line.value("midi-device"));

    std::unique_ptr<AudioFileWriter> writer;
    if (line.has("output"))
        writer
            = std::make_unique<AudioFileWriter>(outputPath, reader.sampleRate(), reader.frames());

    // Progress only where a person watches, and only for material long enough to wait on.
    const bool showProgress
        = ::isatty(STDERR_FILENO) && reader.frames() > 60LL * reader.sampleRate();
    std::vector<float> input(static_cast<std::size_t>(blockSize));
    std::vector<float> output(static_cast<std::size_t>(blockSize));
    host.resume();
    const RealTimePacer pacer(reader.sampleRate());
    // As a DAW compensates the latency the plug-in reports: its first `latency` output samples
    // are the delay, and as many samples of silence after INPUT bring out the rest.
    const int latency = std::max(host.latency(), 0);
    std::int64_t delayLeft = latency;
    auto keepOutput = [&](int n) {
        const auto skipped = static_cast<int>(std::min<std::int64_t>(delayLeft, n));
        delayLeft -= skipped;
        if (writer && n > skipped)
            writer->write(output.data() + skipped, n - skipped);
    };
    int lastPercent = -1;
    int got = 0;
    while ((got = reader.read(input.data(), blockSize)) > 0) {
        host.processBlock(input.data(), output.data(), got);
        keepOutput(got);
        if (line.has("realtime"))
            pacer.wait(host.samplesStreamed());
        else if (device)
            device->waitForRoom(blockSize, reader.sampleRate());
        if (showProgress) {
            const int percent = static_cast<int>(100 * host.samplesStreamed() / reader.frames());
            if (percent != lastPercent) {
                std::fprintf(stderr, "\r%s: %d%%", inputPath.c_str(), percent);
                lastPercent = percent;
            }
        }
    }
    if (showProgress)
        std::fprintf(stderr, "\n");
    std::fill(input.begin(), input.end(), 0.0f);
    for (int left = latency; left > 0; left -= blockSize) {
        const int n = std::min(left, blockSize);
        host.processBlock(input.data(), output.data(), n);
        keepOutput(n);
    }
    if (device)
        device->waitUntilSent();
    host.suspend();
    // Suspending ends the notes still sounding: let those note-offs leave too.
    if (device)
        device->waitUntilSent();
    if (writer)
        writer->commit();
    if (recording)
        recording->confirm(!host.midiEvents().empty());

    const double seconds
        = static_cast<double>(host.samplesStreamed()) / static_cast<double>(reader.sampleRate());
    std::printf("Streamed %lld samples (%.2f s at %d Hz) through %s in blocks of %d.\n",
        static_cast<long long>(host.samplesStreamed()), seconds, reader.sampleRate(),
        host.effectName().c_str(), blockSize);
    std::printf("MIDI events received: %zu\n", host.midiEvents().size());
    if (device)
        std::printf("Played on MIDI device %u: %s\n", device->number(), device->name().c_str());
    if (writer)
        std::printf("Output written: %s\n", outputPath.c_str());
    if (recording)
        std::printf(recording->written() ? "Plug-in recording written: %s\n"
                                         : "Plug-in recording: no notes, %s not written\n",
            recording->path().c_str());
    return 0;
}
