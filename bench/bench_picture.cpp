// The level display's cost in the editor, and what `tavi convert --picture` adds to a
// conversion.
//
// BM_LevelColumn: one column added to the level display and the display copied to the
// window, as the editor's idle does every 50 ms (in an X window when DISPLAY names a server,
// else into the frame's back buffer only). 20 columns a second take 20 times this of a
// second.
//
// BM_Convert/BM_ConvertWithPicture: "tavi convert" of ten minutes of synthesized music
// without and with the picture (frames collected, picture drawn and written as PNG). The
// summary prints the picture's share of the conversion's time.

#include "editor/CVolumeForm.h"
#include "host/AudioFile.h"
#include "host/AudioToMidi.h"
#include "host/CommandLine.h"
#include "host/PluginLevelPicture.h"
#include "toolkit/CFrame.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;

void BM_LevelColumn(benchmark::State& state)
{
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    Window host = 0;
    if (display) {
        host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 312, 0, 0, 0);
        XMapWindow(display, host);
        XSync(display, False);
    }
    auto* frame = new CFrame(CRect(0, 0, 400, 312), reinterpret_cast<void*>(host), nullptr);
    auto* form = new CVolumeForm(CRect(269, 48, 389, 300), nullptr, 5);
    frame->addView(form);
    frame->draw();

    std::vector<unsigned char> levels(84);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        for (auto& level : levels) {
            seed = seed * 1664525u + 1013904223u;
            level = static_cast<unsigned char>(seed >> 24);
        }
        form->addVolume(levels);
        form->setDirty(true);
        frame->idle(); // draws the display into the back buffer and copies it to the window
    }
    if (display)
        XSync(display, False);
    state.counters["in_window"] = frame->isOpen() ? 1 : 0;
    frame->forget();
    if (display) {
        XDestroyWindow(display, host);
        XCloseDisplay(display);
    }
}
BENCHMARK(BM_LevelColumn)->Unit(benchmark::kMicrosecond);

// Ten minutes in 4/4 at 120 bpm: a chord of three tones each bar, a melody of eighths and
// quarters above it; tones with harmonics and short fades.
std::vector<float> music(double seconds)
{
    std::vector<float> audio(static_cast<std::size_t>(seconds * kRate), 0.0f);
    std::mt19937 random(1212);
    auto tone = [&](int key, double start, double length, double amplitude) {
        const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        const double fade = 0.01 * kRate;
        for (std::size_t i = 0; i < count && first + i < audio.size(); ++i) {
            const double envelope
                = std::min({ 1.0, i / fade, (static_cast<double>(count) - i) / fade });
            const double t = static_cast<double>(i) / kRate;
            double v = 0;
            for (int h = 1; h <= 3; ++h)
                v += std::sin(2 * M_PI * hz * h * t) / (h * h);
            audio[first + i] += static_cast<float>(amplitude * envelope * v);
        }
    };
    const int chords[][3] = { { 48, 52, 55 }, { 53, 57, 60 }, { 55, 59, 62 }, { 45, 48, 52 } };
    const int scale[] = { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 };
    for (int bar = 0; bar * 2.0 < seconds; ++bar) {
        for (int key : chords[bar % 4])
            tone(key, bar * 2.0, 1.9, 0.08);
        for (double t = 0; t < 2.0;) {
            const double length = random() % 2 ? 0.25 : 0.5;
            tone(scale[random() % 10], bar * 2.0 + t, length * 0.9, 0.2);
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
        path = std::string(tmp ? tmp : "/tmp") + "/tavi-bench-picture-" + std::to_string(::getpid())
            + ".wav";
        const std::vector<float> audio = music(600);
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

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

std::map<std::string, double>& secondsPerRun()
{
    static std::map<std::string, double> times;
    return times;
}

void convert(benchmark::State& state, bool picture, const char* name)
{
    const Material& m = material();
    const std::string png = m.path + ".png";
    AudioToMidiSettings settings;
    settings.pluginPath = defaultPluginPath();
    settings.blockSize = 512;
    if (picture)
        settings.picturePath = png;
    double total = 0;
    for (auto _ : state) {
        // CPU time of this thread (everything runs on it): other work on the machine does not
        // count.
        const double start = threadSeconds();
        const AudioToMidiResult result = convertAudioToNotes(m.path, settings);
        if (result.picture)
            writeLevelPicture(png, *result.picture);
        total += threadSeconds() - start;
        benchmark::DoNotOptimize(result.notes.size());
    }
    std::filesystem::remove(png);
    secondsPerRun()[name] = total / static_cast<double>(state.iterations());
    state.counters["x_realtime"]
        = benchmark::Counter(m.seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Convert(benchmark::State& state)
{
    convert(state, false, "plain");
}
void BM_ConvertWithPicture(benchmark::State& state)
{
    convert(state, true, "picture");
}
// Alternated, so that a machine busy with other work slows both alike.
BENCHMARK(BM_Convert)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ConvertWithPicture)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& times = secondsPerRun();
    if (times.count("plain") && times.count("picture"))
        std::printf(
            "\n--picture costs %.1f%% of the conversion's CPU time (%.3f s against %.3f s)\n",
            100.0 * (times.at("picture") / times.at("plain") - 1.0), times.at("picture"),
            times.at("plain"));
    return 0;
}
