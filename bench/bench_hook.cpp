// Speed of the recognition hook with the detector behind it, as a real-time factor: seconds
// of audio through the effect's processReplacing per second of CPU, at 44,100 and 48,000 Hz,
// in host blocks of 512 samples. Beside it, the same detector fed the same samples directly,
// so the summary shows what the hook (conversion, silence test, pass-through) costs; and the
// whole plug-in with its live clean-up on (the default, look-ahead 250 ms) against off.

#include "bench/BenchSupport.h"
#include "core/CTAVIguivstEx.h"
#include "engine/TRealTimeTS107.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 512;

int benchRate = 44100;

VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return benchRate;
    default:
        return 0;
    }
}

// The shared test signal at the effect's input level (16-bit units / 30000).
std::vector<float> Music(int rate)
{
    std::vector<float> samples;
    for (double v : tavi::bench::ChordOverNoise(rate))
        samples.push_back(static_cast<float>(v / 30000.0));
    return samples;
}

void HookAndDetector(benchmark::State& state, int rate, bool cleanup)
{
    benchRate = rate;
    auto* effect = new CTAVIguivstEx(benchHost);
    AEffect* record = effect->getAeffect();
    record->setParameter(record, kParamCleanup, cleanup ? 1.0f : 0.0f);
    record->setParameter(record, kParamLookAhead, 1.0f);
    record->dispatcher(record, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> audio = Music(rate);
    std::vector<float> output(kBlock);
    for (auto _ : state) {
        for (std::size_t at = 0; at < audio.size(); at += kBlock) {
            const std::size_t count = std::min(kBlock, audio.size() - at);
            float* inputs[] = { audio.data() + at };
            float* outputs[] = { output.data() };
            record->processReplacing(record, inputs, outputs, static_cast<VstInt32>(count));
        }
        benchmark::ClobberMemory();
    }
    state.counters["realtime"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
}

void DetectorAlone(benchmark::State& state, int rate)
{
    // Configured as the effect configures it, fed the samples the hook would make.
    TRealTimeTS107 detector(rate, CTAVI_vst::kA440Index, CTAVI_vst::kNotesCount);
    detector.SetOption_Monophonic(false);
    detector.SetOption_Equalizer(false);
    detector.SetOption_AutoTune(false);
    detector.SetSelectivity(0.02f);
    detector.SetAbsoluteGate(-35.0f);
    detector.SetRelativeGate(0.13f);
    const std::vector<float> music = Music(rate);
    std::vector<std::int16_t> audio(music.size());
    for (std::size_t i = 0; i < music.size(); ++i)
        audio[i] = static_cast<std::int16_t>(static_cast<double>(music[i]) * 30000.0);
    for (auto _ : state) {
        for (std::size_t at = 0; at < audio.size(); at += kBlock) {
            const std::size_t count = std::min(kBlock, audio.size() - at);
            detector.OnDataReceived(audio.data() + at, count * 2);
        }
        benchmark::ClobberMemory();
    }
    state.counters["realtime"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    for (int rate : { 44100, 48000 }) {
        const std::string suffix = "/" + std::to_string(rate);
        benchmark::RegisterBenchmark(
            ("hook+detector" + suffix).c_str(), HookAndDetector, rate, false);
        benchmark::RegisterBenchmark(
            ("hook+detector+cleanup" + suffix).c_str(), HookAndDetector, rate, true);
        benchmark::RegisterBenchmark(("detector" + suffix).c_str(), DetectorAlone, rate);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    tavi::bench::RealTimeFactorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nReal-time factor (seconds of audio per second of CPU):\n");
    for (int rate : { 44100, 48000 }) {
        const std::string suffix = "/" + std::to_string(rate);
        const auto hook = reporter.Factors.find("hook+detector" + suffix);
        const auto alone = reporter.Factors.find("detector" + suffix);
        if (hook == reporter.Factors.end() || alone == reporter.Factors.end())
            continue;
        std::printf("  %d Hz: hook+detector %.0fx, detector alone %.0fx, hook costs %.1f%%\n",
            rate, hook->second, alone->second, 100.0 * (alone->second / hook->second - 1.0));
        const auto cleaned = reporter.Factors.find("hook+detector+cleanup" + suffix);
        if (cleaned != reporter.Factors.end())
            std::printf("  %d Hz: with the live clean-up %.0fx, the clean-up costs %.1f%%\n", rate,
                cleaned->second, 100.0 * (hook->second / cleaned->second - 1.0));
    }
    return 0;
}
