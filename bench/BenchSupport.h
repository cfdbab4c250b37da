// Pieces shared by the benchmarks: the test signals, a temporary WAV file of synthesized
// music for the conversion benchmarks, and a reporter that collects each benchmark's
// "realtime" counter so a summary can print them side by side.

#pragma once

#include "host/AudioFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <sndfile.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavi::bench {

// One second of a chord with harmonics over a little noise, in 16-bit sample units (peaks
// near 15,000), so the detector sees music-like material with many notes near threshold.
inline std::vector<double> ChordOverNoise(int rate)
{
    std::vector<double> samples(static_cast<std::size_t>(rate));
    const double chord[] = { 220.0, 277.18, 329.63, 440.0 };
    std::uint32_t noise = 1;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        double v = 0.0;
        for (double f : chord)
            for (int h = 1; h <= 4; ++h)
                v += 3000.0 / h * std::sin(2.0 * std::numbers::pi * f * h * t);
        noise = noise * 1664525u + 1013904223u;
        v += (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 2000.0;
        samples[n] = v;
    }
    return samples;
}

// A piece in 4/4 at 120 bpm: a chord of three tones changes every bar, and a melody of
// eighth and quarter notes plays above it. Each tone has the given number of harmonics and a
// short fade; the seed chooses the melody.
inline std::vector<float> SynthesizedMusic(
    double seconds, int rate, std::uint32_t seed, int harmonics)
{
    std::vector<float> audio(static_cast<std::size_t>(seconds * rate), 0.0f);
    std::mt19937 random(seed);
    auto addTone = [&](int key, double start, double length, double amplitude) {
        const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        const auto first = static_cast<std::size_t>(start * rate);
        const auto count = static_cast<std::size_t>(length * rate);
        const double fade = 0.01 * rate;
        for (std::size_t i = 0; i < count && first + i < audio.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double envelope = std::min({ 1.0, i / fade, (count - i) / fade });
            double v = 0;
            for (int h = 1; h <= harmonics; ++h)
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

// Audio written once to a WAV file in $TMPDIR (or /tmp) whose name carries the process id:
// 32-bit floats as tavi writes them (no peak in the header), or 16-bit integers as most
// recordings come. The file is removed again when the object goes.
struct TemporaryWav {
    std::string path;
    double seconds = 0;

    TemporaryWav(
        const std::string& prefix, const std::vector<float>& audio, int rate, bool pcm16 = false)
    {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/" + prefix + std::to_string(::getpid()) + ".wav";
        seconds = static_cast<double>(audio.size()) / rate;
        if (!pcm16) {
            AudioFileWriter writer(path, rate);
            writer.write(audio.data(), static_cast<int>(audio.size()));
            writer.commit();
            return;
        }
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file)
            throw std::runtime_error(path + ": " + sf_strerror(nullptr));
        sf_write_float(file, audio.data(), static_cast<sf_count_t>(audio.size()));
        sf_close(file);
    }
    ~TemporaryWav() { std::filesystem::remove(path); }
    TemporaryWav(const TemporaryWav&) = delete;
    TemporaryWav& operator=(const TemporaryWav&) = delete;
};

// CPU time of the calling thread in seconds: other work on the machine counts only through
// the caches it shares.
inline double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Keeps the "realtime" counter of every benchmark by name; with --benchmark_repetitions the
// median stands for the benchmark.
class RealTimeFactorReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("realtime");
            if (run.error_occurred || counter == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                Factors[run.run_name.str()] = counter->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Factors;
};

} // namespace tavi::bench
