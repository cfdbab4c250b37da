// The level display's cost in the editor, and what `tavi convert --picture` adds to a
// conversion.
//
// BM_LevelColumn/SCALE: one column added to the level display and the display copied to the
// window, as the editor's idle does every 50 ms (in an X window when DISPLAY names a server,
// else into the frame's back buffer only), with the window at SCALE x 100 (100: 1x, 200: 2x).
// 20 columns a second take 20 times this of a second.
//
// BM_ConvertWithAndWithoutPicture: "tavi convert" of ten minutes of synthesized music without
// and with the picture (frames collected, picture drawn and written as PNG), alternately; the
// summary compares the fastest run of each in CPU time of the thread.

#include "bench/BenchSupport.h"
#include "editor/CVolumeForm.h"
#include "host/AudioToMidi.h"
#include "host/DefaultPlugin.h"
#include "host/PluginLevelPicture.h"
#include "toolkit/CFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

void BM_LevelColumn(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    Window host = 0;
    if (display) {
        host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
            static_cast<unsigned>(400 * scale), static_cast<unsigned>(312 * scale), 0, 0, 0);
        XMapWindow(display, host);
        XSync(display, False);
    }
    auto* frame = new CFrame(CRect(0, 0, 400, 312), reinterpret_cast<void*>(host), nullptr, scale);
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
BENCHMARK(BM_LevelColumn)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

using Material = tavi::bench::TemporaryWav;

// Ten minutes of music with three harmonics to each tone.
const Material& material()
{
    static const Material m(
        "tavi-bench-picture-", tavi::bench::SynthesizedMusic(600, kRate, 1212, 3), kRate);
    return m;
}

std::map<std::string, double>& secondsPerRun()
{
    static std::map<std::string, double> times;
    return times;
}

// One conversion; answers its CPU time (the picture written too, when asked for).
double convertOnce(const Material& m, bool picture)
{
    const std::string png = m.path + ".png";
    AudioToMidiSettings settings;
    settings.pluginPath = defaultPluginPath();
    settings.blockSize = 512;
    if (picture)
        settings.picturePath = png;
    // CPU time of this thread (everything runs on it): other work on the machine counts
    // only through the caches it shares.
    const double start = tavi::bench::ThreadSeconds();
    const AudioToMidiResult result = convertAudioToNotes(m.path, settings);
    if (result.picture)
        writeLevelPicture(png, *result.picture);
    const double seconds = tavi::bench::ThreadSeconds() - start;
    benchmark::DoNotOptimize(result.notes.size());
    std::filesystem::remove(png);
    return seconds;
}

// Each iteration converts the file without and then with the picture, so that both see the
// same machine; the fastest run of each stands for it.
void BM_ConvertWithAndWithoutPicture(benchmark::State& state)
{
    const Material& m = material();
    double plain = 1e9;
    double picture = 1e9;
    for (auto _ : state) {
        plain = std::min(plain, convertOnce(m, false));
        picture = std::min(picture, convertOnce(m, true));
    }
    secondsPerRun()["plain"] = plain;
    secondsPerRun()["picture"] = picture;
    state.counters["plain_s"] = plain;
    state.counters["picture_s"] = picture;
    state.counters["picture_share_percent"] = 100.0 * (picture / plain - 1.0);
}
BENCHMARK(BM_ConvertWithAndWithoutPicture)->Unit(benchmark::kSecond)->Iterations(6);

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
