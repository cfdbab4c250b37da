// Pieces shared by the real-time-factor benchmarks: the test signal and a reporter that
// collects each benchmark's "realtime" counter so a summary can print them side by side.

#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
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
