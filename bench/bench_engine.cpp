// Speed of the note detector alone, as a real-time factor: seconds of audio analysed per
// second of CPU, at 44,100 and 48,000 Hz with the effect's 84 notes. Each layout runs on
// the same music-like signal (a chord with harmonics over noise) fed in host blocks of 512
// samples. The vectorised layout is measured for every instruction set this processor
// has, beside the straightforward per-note layout; a summary prints the ratios.

#include "bench/BenchSupport.h"
#include "engine/TRealTimeTS107.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The shared test signal as the 16-bit samples the detector takes.
std::vector<std::int16_t> Music(int rate)
{
    const std::vector<double> music = tavi::bench::ChordOverNoise(rate);
    return std::vector<std::int16_t>(music.begin(), music.end());
}

class NullHandler : public INoteHandler {
public:
    void Init(INoteDetector*) override {}
    void OnFrameProcessed() override { benchmark::DoNotOptimize(Frames++); }
    long Frames = 0;
};

void DetectorAlone(benchmark::State& state, int rate, TDetectorLayout layout, TKernelIsa isa)
{
    if (layout == TDetectorLayout::Vectorised && !KernelIsaSupported(isa)) {
        state.SkipWithError("instruction set not available on this processor");
        return;
    }
    TRealTimeTS107 detector(rate, 45, 84, layout, isa);
    NullHandler handler;
    detector.FrameHandler = &handler;
    // The effect's configuration.
    detector.SetOption_Monophonic(false);
    detector.Equalizer = true;
    detector.SetOption_AutoTune(false);
    detector.SetSelectivity(0.02f);
    detector.SetAbsoluteGate(-35.0f);
    detector.SetRelativeGate(0.13f);

    auto audio = Music(rate);
    constexpr std::size_t kBlock = 512;
    for (auto _ : state) {
        for (std::size_t at = 0; at < audio.size(); at += kBlock) {
            const std::size_t count = std::min(kBlock, audio.size() - at);
            detector.OnDataReceived(audio.data() + at, count * 2);
        }
        benchmark::ClobberMemory();
    }
    // Seconds of audio per second of CPU time.
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Register()
{
    for (int rate : {44100, 48000}) {
        const std::string prefix = "detector/" + std::to_string(rate) + "/";
        benchmark::RegisterBenchmark((prefix + "reference").c_str(), DetectorAlone, rate,
                                     TDetectorLayout::Reference, TKernelIsa::Baseline);
        benchmark::RegisterBenchmark((prefix + "vectorised").c_str(), DetectorAlone, rate,
                                     TDetectorLayout::Vectorised, BestKernelIsa());
        for (auto isa : {TKernelIsa::Baseline, TKernelIsa::Sse41, TKernelIsa::Avx2,
                         TKernelIsa::Avx512})
            benchmark::RegisterBenchmark(
                (prefix + "vectorised-" + KernelIsaName(isa)).c_str(), DetectorAlone, rate,
                TDetectorLayout::Vectorised, isa);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    tavi::bench::RealTimeFactorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nReal-time factor (seconds of audio per CPU second), 84 notes, kernel %s:\n",
                KernelIsaName(BestKernelIsa()));
    for (int rate : {44100, 48000}) {
        const std::string prefix = "detector/" + std::to_string(rate) + "/";
        const auto vec = reporter.Factors.find(prefix + "vectorised");
        const auto ref = reporter.Factors.find(prefix + "reference");
        if (vec == reporter.Factors.end() || ref == reporter.Factors.end())
            continue;
        std::printf("  %d Hz: vectorised %.0fx, reference %.0fx, ratio %.2f\n", rate,
                    vec->second, ref->second, vec->second / ref->second);
        for (const auto& [name, factor] : reporter.Factors)
            if (name.rfind(prefix + "vectorised-", 0) == 0)
                std::printf("      %-32s %.0fx (%.2f x reference)\n", name.c_str(), factor,
                            factor / ref->second);
    }
    return 0;
}
