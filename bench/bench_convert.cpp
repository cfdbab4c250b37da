// The whole path of "tavi convert": decode an audio file, stream it through the plug-in
// loaded through its VST 2 entry point, pair the MIDI events into a note document and write
// the MIDI file. Material: 10 minutes of synthesized music (a melody over changing chords,
// tones with harmonics), written once to a temporary WAV file of 32-bit floats (and, for the
// clean-up's cost, once more as 16-bit integers).
//
// BM_ConvertTenMinutes: the plain conversion (tavi convert --raw). The counter "x_realtime"
// is seconds of audio converted per second of CPU time on the benchmark's thread (everything
// runs on that one thread).
//
// BM_CleanupCost: what the clean-up that tavi convert runs by default adds. Each iteration
// converts the file plainly, with the whole clean-up (the normalizing pass that reads the file
// for its peak, the levels the plug-in hands over every frame, the rules), and with the
// clean-up but no normalizing, one after the other so that all three see the same machine;
// the fastest run of each, in CPU time of the thread, stands for it. Arguments: block size,
// and 1 for the 16-bit file. The summary prints the clean-up's share of the plain
// conversion's time.

#include "bench/BenchSupport.h"
#include "host/AudioToMidi.h"
#include "host/ConvertCleanup.h"
#include "host/DefaultPlugin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kMinutes = 10.0;

using Material = tavi::bench::TemporaryWav;

const std::vector<float>& music()
{
    static const std::vector<float> audio
        = tavi::bench::SynthesizedMusic(kMinutes * 60, kRate, 20261212, 4);
    return audio;
}

const Material& material()
{
    static const Material m("tavi-bench-convert-", music(), kRate);
    return m;
}

// The same music as 16-bit integers.
const Material& material16()
{
    static const Material m("tavi-bench-convert16-", music(), kRate, true);
    return m;
}

AudioToMidiSettings settingsFor(int blockSize)
{
    AudioToMidiSettings settings;
    settings.pluginPath = defaultPluginPath();
    settings.blockSize = blockSize;
    return settings;
}

void BM_ConvertTenMinutes(benchmark::State& state)
{
    const Material& m = material();
    const std::string midi = m.path + ".mid";
    const AudioToMidiSettings settings = settingsFor(static_cast<int>(state.range(0)));
    std::size_t notes = 0;
    for (auto _ : state) {
        const AudioToMidiResult result = convertAudioToNotes(m.path, settings);
        writeNotesMidiFile(midi, result);
        notes = result.notes.size();
    }
    std::filesystem::remove(midi);
    state.counters["x_realtime"]
        = benchmark::Counter(m.seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ConvertTenMinutes)->Arg(512)->Arg(4096)->Unit(benchmark::kSecond)->Iterations(2);

// The fastest CPU time of each way ("plain", "cleanup", "no-normalize"), per block size and
// file.
std::map<std::string, std::map<std::string, double>>& fastest()
{
    static std::map<std::string, std::map<std::string, double>> times;
    return times;
}

// One conversion, MIDI file written; answers its CPU time.
double convertOnce(const Material& m, int blockSize, const ConvertCleanup& cleanup)
{
    const std::string midi = m.path + ".mid";
    const double start = tavi::bench::ThreadSeconds();
    const AudioToMidiResult result = convertWithCleanup(m.path, settingsFor(blockSize), cleanup);
    writeNotesMidiFile(midi, result);
    const double seconds = tavi::bench::ThreadSeconds() - start;
    benchmark::DoNotOptimize(result.notes.size());
    std::filesystem::remove(midi);
    return seconds;
}

void BM_CleanupCost(benchmark::State& state)
{
    const bool pcm16 = state.range(1) != 0;
    const Material& m = pcm16 ? material16() : material();
    const int blockSize = static_cast<int>(state.range(0));
    ConvertCleanup plain;
    plain.on = false;
    const ConvertCleanup cleanup;
    ConvertCleanup noNormalize;
    noNormalize.normalize = false;
    std::map<std::string, double>& times = fastest()[std::to_string(blockSize)
        + "-sample blocks of a " + (pcm16 ? "16-bit" : "32-bit float") + " WAV file"];
    times = { { "plain", 1e9 }, { "cleanup", 1e9 }, { "no-normalize", 1e9 } };
    for (auto _ : state) {
        times["plain"] = std::min(times["plain"], convertOnce(m, blockSize, plain));
        times["cleanup"] = std::min(times["cleanup"], convertOnce(m, blockSize, cleanup));
        times["no-normalize"]
            = std::min(times["no-normalize"], convertOnce(m, blockSize, noNormalize));
    }
    state.counters["plain_s"] = times["plain"];
    state.counters["cleanup_s"] = times["cleanup"];
    state.counters["cleanup_share_percent"] = 100.0 * (times["cleanup"] / times["plain"] - 1.0);
}
BENCHMARK(BM_CleanupCost)
    ->Args({ 512, 0 })
    ->Args({ 4096, 0 })
    ->Args({ 512, 1 })
    ->Unit(benchmark::kSecond)
    ->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [what, times] : fastest()) {
        const double plain = times.at("plain");
        std::printf("\nAt %s the clean-up costs %.1f%% of the conversion's CPU time "
                    "(%.3f s against %.3f s); without the normalizing pass %.1f%% (%.3f s)\n",
            what.c_str(), 100.0 * (times.at("cleanup") / plain - 1.0), times.at("cleanup"), plain,
            100.0 * (times.at("no-normalize") / plain - 1.0), times.at("no-normalize"));
    }
    return 0;
}
