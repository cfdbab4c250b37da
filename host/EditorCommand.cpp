// tavi editor: opens a plug-in's own editor in a window, as a DAW shows it, optionally while
// an audio file plays through the plug-in in real time.

#include "core/SampleRates.h"
#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/DefaultPlugin.h"
#include "host/EditorWindow.h"
#include "host/HostError.h"
#include "host/PluginDeviceOutput.h"
#include "host/PluginHost.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kHelp
    = R"(Usage: tavi editor [INPUT] [--page PAGE] [--scale S] [--screenshot OUT.png] [--loop]
                   [--midi-device NAME|NUMBER] [--seconds S] [--block N] [--plugin PATH]

Opens the plug-in's own editor in a window of its own, as a DAW does: the window is as large as
the editor asks, the editor draws inside it and gets idle time 50 times a second. With INPUT,
the audio streams through the plug-in in real time on a thread of its own, as during playback:
TAVI's level display moves and its notes play on the MIDI device when one is chosen. Close the
window to end. Needs an X display (DISPLAY).

Options:
  --page PAGE        open TAVI's editor on this page: main, equalizer, options or about
                     (or 0 to 3); sets the plug-in's "Active Page" parameter before opening
  --scale S          tell the plug-in to draw its editor at S times its size (1 to 4), as a
                     host on a HiDPI screen does (effVendorSpecific 'PreS'); without it TAVI
                     follows the desktop (GDK_SCALE, Xft.dpi) or the size chosen last
  --screenshot OUT.png
                     once INPUT has played (at once without INPUT), write a PNG picture of the
                     window to OUT.png and end
  --loop             play INPUT again and again until the window is closed
  --midi-device NAME|NUMBER
                     let TAVI play the notes it hears on this MIDI device (a JACK MIDI input,
                     as tavi devices lists them)
  --seconds S        close the window after S seconds (1 to 86400)
  --block N          samples per block, 16 to 8192 (default 512)
  --plugin PATH      the plug-in's shared object (default: the TAVI plug-in; see tavi --help)
  --help             show this text

At the end tavi prints how long the editor was open and the processor time its idle calls
took, as a share of one core.
)";

// The "Active Page" parameter of the TAVI plug-in holds the page index + 2.
constexpr VstInt32 kActivePageParameter = 92;
const char* const kPageNames[] = { "main", "equalizer", "options", "about" };

int parsePage(const std::string& text)
{
    for (int page = 0; page < 4; ++page) {
        if (text == kPageNames[page] || text == std::to_string(page))
            return page;
    }
    throw UsageError(
        "option --page needs main, equalizer, options, about or 0 to 3, not '" + text + "'");
}

// Streams the samples through the plug-in in real time until the end (or, looping, until
// stopped); then sets `done`.
void streamAudio(PluginHost& host, const std::vector<float>& samples, int sampleRate, bool loop,
    const std::atomic<bool>& stop, std::atomic<bool>& done)
{
    const int blockSize = host.blockSize();
    std::vector<float> output(static_cast<std::size_t>(blockSize));
    const RealTimePacer pacer(sampleRate);
    const std::int64_t startSamples = host.samplesStreamed();
    std::size_t position = 0;
    while (!stop.load() && !samples.empty()) {
        if (position >= samples.size()) {
            if (!loop)
                break;
            position = 0;
        }
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(blockSize), samples.size() - position));
        host.processBlock(samples.data() + position, output.data(), n);
        position += static_cast<std::size_t>(n);
        pacer.wait(host.samplesStreamed() - startSamples);
    }
    done.store(true);
}

} // namespace

int runEditorCommand(const std::vector<std::string>& args)
{
    const CommandLine line(args,
        { "plugin", "page", "scale", "screenshot", "midi-device", "seconds", "block" }, { "loop" });
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(0, 1);
    const int blockSize = static_cast<int>(line.integer("block", 512, 16, 8192));
    const long seconds = line.integer("seconds", 0, 1, 86400);
    const bool hasPage = line.has("page");
    const int page = hasPage ? parsePage(line.value("page")) : 0;
    const double scale = line.real("scale", 0.0, 1.0, 4.0);
    const std::string screenshotPath = line.value("screenshot");
    if (line.has("screenshot") && screenshotPath.empty())
        throw UsageError("option --screenshot needs a file name");

    std::vector<float> samples;
    int sampleRate = kFallbackSampleRate;
    if (!line.positional().empty()) {
        AudioFileReader reader(line.positional()[0]);
        sampleRate = reader.sampleRate();
        samples = reader.readAll();
    }
    PluginHost host(
        line.value("plugin", defaultPluginPath()), static_cast<float>(sampleRate), blockSize);
    if (hasPage)
        host.effect()->setParameter(
            host.effect(), kActivePageParameter, static_cast<float>(page + 2));
    std::unique_ptr<PluginDeviceOutput> device;
    if (line.has("midi-device"))
        device = std::make_unique<PluginDeviceOutput>(host, line.value("midi-device"));

    std::string title = host.effectName();
    EditorWindow window(host, title.empty() ? "tavi editor" : title, scale);
    host.resume();

    std::atomic<bool> stop { false };
    std::atomic<bool> audioDone { samples.empty() };
    std::thread audio;
    // However the window's loop ends (an error too), the audio thread stops first.
    struct AudioStopper {
        std::atomic<bool>& stop;
        std::thread& audio;
        ~AudioStopper()
        {
            stop.store(true);
            if (audio.joinable())
                audio.join();
        }
    } stopper { stop, audio };
    if (!samples.empty())
        audio = std::thread(streamAudio, std::ref(host), std::cref(samples), sampleRate,
            line.has("loop"), std::cref(stop), std::ref(audioDone));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point opened = Clock::now();
    Clock::time_point doneAt {};
    bool shot = false;
    bool closedByUser = false;
    while (true) {
        if (!window.pump(20)) {
            closedByUser = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (seconds > 0 && now - opened >= std::chrono::seconds(seconds))
            break;
        if (line.has("screenshot") && audioDone.load()) {
            // Some idle calls after the end, so that the editor has drawn its last state.
            if (doneAt == Clock::time_point {})
                doneAt = now;
            else if (now - doneAt >= std::chrono::milliseconds(400)) {
                window.screenshot(screenshotPath);
                shot = true;
                break;
            }
        }
    }
    stop.store(true);
    if (audio.joinable())
        audio.join();

    const double open = std::chrono::duration<double>(Clock::now() - opened).count();
    std::printf("Editor open %.1f s%s: %lld idle calls, %.1f ms of processor time in them "
                "(%.2f%% of one core)\n",
        open, closedByUser ? " (closed by the user)" : "",
        static_cast<long long>(window.idleCalls()), window.idleSeconds() * 1000.0,
        open > 0 ? 100.0 * window.idleSeconds() / open : 0.0);
    if (!samples.empty())
        std::printf("Streamed %lld samples (%.2f s at %d Hz); MIDI events received: %zu\n",
            static_cast<long long>(host.samplesStreamed()),
            static_cast<double>(host.samplesStreamed()) / sampleRate, sampleRate,
            host.midiEvents().size());
    if (EditorWindow::xErrors() > 0)
        std::printf("X errors: %ld\n", EditorWindow::xErrors());
    if (shot)
        std::printf("Screenshot written: %s\n", screenshotPath.c_str());
    if (device)
        device->waitUntilSent();
    return 0;
}
