#include "host/AudioToMidi.h"

#include "host/PluginDeviceOutput.h"
#include "host/PluginLevelPicture.h"
#include "host/PluginLevels.h"
#include "host/PluginRecording.h"

#include <algorithm>
#include <optional>

#include "core/ParameterTable.h"
#include "host/AudioFile.h"
#include "host/HostError.h"
#include "host/InputGain.h"
#include "host/PluginHost.h"
#include "midifile/MidiNames.h"
#include "midifile/TransMid.h"
#include "notes/TFStream.h"
#include "notes/TNotes.h"

namespace {

// Switches our plug-in's clean-up as asked: parameters 95 and 96 as a host sets them, the rules
// through the plug-in's own request. A plug-in that does not take the rules is not ours and
// keeps its parameters.
void setLiveCleanup(PluginHost& host, const AudioToMidiSettings::LiveCleanup& cleanup)
{
    if (host.numParams() <= kParamLookAhead || !host.setCleanupRules(cleanup.rules))
        return;
    host.setParameter(kParamCleanup, cleanup.on ? 1.0f : 0.0f);
    // Its velocities then span the whole scale; the host brings the loudest where it wants.
    if (cleanup.on && cleanup.rules.levelVelocities && cleanup.fullVelocityScale)
        host.setParameterFromText(kParamVelocity, "127");
    host.setParameter(kParamLookAhead,
        fromUserValue(ParamTable[kParamLookAhead], static_cast<float>(cleanup.lookAheadMs)));
}

// One block of digital silence: the plug-in hands out what its clean-up still holds.
void playSilence(PluginHost& host, std::vector<float>& input, std::vector<float>& output)
{
    std::fill(input.begin(), input.end(), 0.0f);
    host.processBlock(input.data(), output.data(), static_cast<int>(input.size()));
}

} // namespace

AudioToMidiResult convertAudioToNotes(const std::string& inputPath, const AudioToMidiSettings& s)
{
    AudioFileReader reader(inputPath);
    // Below this rate the detector's lowest bands cannot be analysed and it finds nothing;
    // say so rather than write an empty file.
    if (reader.sampleRate() < kLowestSampleRate)
        throw HostError(inputPath + ": a sample rate of " + std::to_string(reader.sampleRate())
            + " Hz is not supported (at least " + std::to_string(kLowestSampleRate)
            + " Hz; resample it first, e.g. sox IN -r 44100 OUT.wav)");
    PluginHost host(s.pluginPath, static_cast<float>(reader.sampleRate()), s.blockSize);
    for (const auto& [index, value] : s.parameterValues) {
        if (index >= host.numParams())
            throw UsageError("the plug-in has no parameter " + std::to_string(index));
        host.setParameter(index, value);
    }
    for (const auto& [index, text] : s.parameters) {
        if (index >= host.numParams() || !host.setParameterFromText(index, text))
            throw UsageError("the plug-in refused '" + text + "' for its parameter \""
                + host.parameterName(index) + "\"");
    }

    if (s.cleanup)
        setLiveCleanup(host, *s.cleanup);
    // The notes are placed on the material's own timeline, to the sample: our plug-in is asked
    // for its events' exact dates, which a playing host could not take.
    if (!s.hostDates)
        host.askExactEventDates();
    // Its events come that much late, with its audio; they are moved back by it, as a host
    // compensating the latency does.
    const int latency = host.latency();

    std::vector<float> input(static_cast<std::size_t>(s.blockSize));
    std::vector<float> output(static_cast<std::size_t>(s.blockSize));
    std::optional<PluginRecording> recording;
    if (!s.recordPath.empty())
        recording.emplace(host, s.recordPath);
    std::optional<PluginDeviceOutput> device;
    if (!s.midiDevice.empty())
        device.emplace(host, s.midiDevice);
    std::optional<PluginLevels> levels;
    std::optional<PluginLevelPicture> picture;
    if (!s.picturePath.empty())
        picture.emplace(reader.frames(), reader.sampleRate(), s.pictureFrames);
    if (picture)
        levels.emplace(host);
    if (picture) {
        if (!levels->active())
            throw HostError(
                "--picture needs the TAVI plug-in (" + s.pluginPath + " does not show its levels)");
        levels->observe(&PluginLevelPicture::onFrame, &*picture);
    }
    // The samples decoded ahead come first, then the file from where they end.
    const DecodedStart* ahead = s.decodedStart.get();
    std::size_t taken = 0;
    if (ahead)
        reader.seek(static_cast<std::int64_t>(ahead->count));
    auto readBlock = [&](float* block, int n) {
        int got = 0;
        if (ahead && taken < ahead->count) {
            got = static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(n), ahead->count - taken));
            std::copy_n(ahead->samples.get() + taken, got, block);
            taken += static_cast<std::size_t>(got);
        }
        return got < n ? got + reader.read(block + got, n - got) : got;
    };

    host.resume();
    const RealTimePacer pacer(reader.sampleRate());
    int got = 0;
    std::int64_t blocks = 0;
    while ((got = readBlock(input.data(), s.blockSize)) > 0) {
        applyInputGain(input.data(), static_cast<std::size_t>(got), s.inputGain);
        host.processBlock(input.data(), output.data(), got);
        if (s.realtime)
            pacer.wait(host.samplesStreamed());
        else if (device)
            device->waitForRoom(s.blockSize, reader.sampleRate());
        if (s.progress && ++blocks % 256 == 0)
            s.progress(host.samplesStreamed(), reader.frames());
    }
    if (s.progress)
        s.progress(host.samplesStreamed(), reader.frames());

    AudioToMidiResult result;
    result.sampleRate = reader.sampleRate();
    result.samples = host.samplesStreamed();
    result.pluginName = host.effectName();
    // The notes the plug-in still holds in its look-ahead come with the silence after the
    // material, as in a DAW whose transport rolls on.
    if (latency > 0)
        playSilence(host, input, output);

    // The events sent while the material (and that silence) played. What the plug-in sends
    // when it is suspended afterwards only ends notes that were still sounding when the audio
    // ended, and those end at the end of the audio.
    EventNoteCollector collector;
    for (const CollectedMidiEvent& e : host.midiEvents())
        collector.add(std::min(e.position() - latency, result.samples), e.bytes[0], e.bytes[1],
            e.bytes[2]);
    collector.finish(result.samples);
    result.notes = collector.notes();
    if (levels && levels->failed())
        throw HostError(inputPath + ": not enough memory to keep the plug-in's levels");
    if (picture)
        result.picture = picture->take();
    if (device)
        device->waitUntilSent();
    host.suspend();
    // Suspending ends the notes still sounding: let those note-offs leave too.
    if (device)
        device->waitUntilSent();
    result.recordingWritten = recording && recording->written();
    if (recording)
        result.recordingFailure = recording->failure(!result.notes.empty());
    return result;
}

void writeNotesMidiFile(const std::string& path, const AudioToMidiResult& result)
{
    TNotes document;
    document.Copyright = CopyrightMsg;
    appendEventNotes(result.notes, result.sampleRate, document);
    std::string error;
    const bool written = TFStream::SaveWith(
        path.c_str(), [&](TBaseStream& stream) { Notes::transmid(document, stream, true); }, error);
    if (!written)
        throw HostError(path + ": " + error);
}

void writeNotesCsv(std::FILE* out, const AudioToMidiResult& result)
{
    std::fprintf(out, "onset_s,offset_s,key,velocity,channel\n");
    const double rate = result.sampleRate > 0 ? result.sampleRate : 1;
    for (const EventNote& n : result.notes)
        std::fprintf(out, "%.6f,%.6f,%d,%d,%d\n", static_cast<double>(n.begin) / rate,
            static_cast<double>(n.end) / rate, n.key, n.velocity, n.channel);
}
