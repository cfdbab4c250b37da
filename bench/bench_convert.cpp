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

#include "host/AudioFile.h"
#include "host/AudioToMidi.h"
#include "host/CommandLine.h"
#include "host/ConvertCleanup.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kMinutes = 10.0;

// A piece in 4/4 at 120 bpm: a chord of three tones changes every bar, and a melody of
// eighth and quarter notes plays above it. Each tone has three harmonics and a short fade.
std::vector<float> synthesizeMusic(double seconds)
{
    std::vector<float> audio(static_cast<std::size_t>(seconds * kRate), 0.0f);
    std::mt19937 random(20261212);
    auto addTone = [&](int key, double start, double length, double amplitude) {
        const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        const double fade = 0.01 * kRate;
        for (std::size_t i = 0; i < count && first + i < audio.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double envelope = std::min({ 1.0, i / fade, (count - i) / fade });
            double v = 0;
            for (int h = 1; h <= 4; ++h)
                v += std::sin(2 * M_PI * hz * h * t) / (h * h);
            audio[first + i] += static_cast<float>(amplitude * envelope * v);
        }
    };
    const int chords[][3] = { { 48, 52, 55 }, { 53, 57, 60 }, { 55, 59, 62 }, { 45, 48, 52 } };
    const int scale[] = { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 };
    const double bar = 2.0;
    for (int b = 0; b * bar < seconds; ++b) {
        const auto& chord = chords[b % 4];
        for (int key : chord)
            addTone(key, b * bar, bar * 0.95, 0.08);
        for (double t = 0; t < bar;) {
            const double length = random() % 2 ? 0.25 : 0.5;
            addTone(scale[random() % 10], b * bar + t, length * 0.9, 0.2);
            t += length;
        }
    }
    return audio;
}

struct Material {
    std::string path;
    double seconds = 0;

    Material()
    {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/tavi-bench-convert-" + std::to_string(::getpid())
            + ".wav";
        const std::vector<float> audio = synthesizeMusic(kMinutes * 60);
        AudioFileWriter writer(path, kRate);
        writer.write(audio.data(), static_cast<int>(audio.size()));
        writer.commit();
        seconds = static_cast<double>(audio.size()) / kRate;
    }
    ~Material() { std::filesystem::remove(path); }
};

const Material& material()
{
    static const Material m;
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
