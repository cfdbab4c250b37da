// The whole path of "tavi convert": decode an audio file, stream it through the plug-in
// loaded through its VST 2 entry point, pair the MIDI events into a note document and write
// the MIDI file. Material: 10 minutes of synthesized music (a melody over changing chords,
// tones with harmonics), written once to a temporary WAV file.
//
// BM_ConvertTenMinutesCleanedUp adds the clean-up stage that tavi convert runs by default;
// the ratio of the two times is the clean-up's cost.
//
// The counter "x_realtime" is seconds of audio converted per second of CPU time on the
// benchmark's thread (everything runs on that one thread).

#include "bench/BenchSupport.h"
#include "host/AudioToMidi.h"
#include "host/CommandLine.h"
#include "host/ConvertCleanup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kMinutes = 10.0;

using Material = tavi::bench::TemporaryWav;

const Material& material()
{
    static const Material m("tavi-bench-convert-",
        tavi::bench::SynthesizedMusic(kMinutes * 60, kRate, 20261212, 4), kRate);
    return m;
}

void BM_ConvertTenMinutes(benchmark::State& state)
{
    const Material& m = material();
    const std::string midi = m.path + ".mid";
    AudioToMidiSettings settings;
    settings.pluginPath = defaultPluginPath();
    settings.blockSize = static_cast<int>(state.range(0));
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

// The same with the clean-up of tavi convert: the levels the plug-in hands over every frame
// and the rules, with (second argument 1, as tavi convert runs by default) or without the
// pass over the file that finds its peak for normalizing.
void BM_ConvertTenMinutesCleanedUp(benchmark::State& state)
{
    const Material& m = material();
    const std::string midi = m.path + ".mid";
    AudioToMidiSettings settings;
    settings.pluginPath = defaultPluginPath();
    settings.blockSize = static_cast<int>(state.range(0));
    ConvertCleanup cleanup;
    cleanup.normalize = state.range(1) != 0;
    std::size_t notes = 0;
    for (auto _ : state) {
        const AudioToMidiResult result = convertWithCleanup(m.path, settings, cleanup);
        writeNotesMidiFile(midi, result);
        notes = result.notes.size();
    }
    std::filesystem::remove(midi);
    state.counters["x_realtime"]
        = benchmark::Counter(m.seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ConvertTenMinutesCleanedUp)
    ->Args({ 512, 1 })
    ->Args({ 4096, 1 })
    ->Args({ 512, 0 })
    ->Unit(benchmark::kSecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
