// The vectorised layout (for every instruction set this machine has) against the
// straightforward per-note layout: the same audio and the same setting changes must give
// the same note states and intensities, bit for bit, in every frame.

#include "DetectorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace tavi::test;

namespace {

// Takes the first vector by value and returns it with b's samples after its own, so Programme can
// write audio = Append(audio, section) for each section in turn.
std::vector<std::int16_t> Append(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Tones, chords, noise, silence and full-scale square waves, about 2.5 seconds.
std::vector<std::int16_t> Programme(int rate)
{
    // One tenth of a second in samples, rounded down: 4410 at 44100 Hz and 400 at 4000 Hz, so
    // every section scales with the rate.
    const int tenth = rate / 10;
    std::vector<std::int16_t> audio = Tone(rate, 440, {12000, 9000, 6000, 3000}, 4 * tenth);
    std::vector<std::int16_t> chord = Tone(rate, 261.63, {8000}, 4 * tenth);
    const auto e = Tone(rate, 329.63, {8000}, 4 * tenth);
    const auto g = Tone(rate, 392.0, {8000}, 4 * tenth);
    // The three tones are built with one length argument, so indexing e and g by chord's index
    // stays in range; each sum is formed in int and cast back to 16 bits.
    for (std::size_t n = 0; n < chord.size(); ++n)
        chord[n] = static_cast<std::int16_t>(chord[n] + e[n] + g[n]);
    audio = Append(audio, chord);
    audio = Append(audio, Noise(3 * tenth, 20000, 11));
    audio = Append(audio, std::vector<std::int16_t>(static_cast<std::size_t>(tenth), 0));
    audio = Append(audio, Tone(rate, 452.9, {30000}, 6 * tenth)); // sharp: auto-tune moves
    std::vector<std::int16_t> square(static_cast<std::size_t>(4 * tenth));
    // The sign flips every 50 samples, a period of 100 samples, which is 441 Hz at 44100 Hz but 40
    // Hz at 4000 Hz; the values are the two ends of the 16-bit range.
    for (std::size_t n = 0; n < square.size(); ++n)
        square[n] = (n / 50) % 2 ? 32767 : -32768;
    audio = Append(audio, square);
    return audio;
}

// Each Run sits on the heap behind a unique_ptr, so the address of log, which its detector keeps
// as FrameHandler, stays fixed when the runs vector grows.
struct Run {
    std::unique_ptr<TRealTimeTS107> detector;
    TFrameLog log;
    std::string name;
};

void CheckLayoutsAgree(int rate)
{
    std::vector<std::unique_ptr<Run>> runs;
    auto add = [&](TDetectorLayout layout, TKernelIsa isa, std::string name) {
        auto run = std::make_unique<Run>();
        run->detector = std::make_unique<TRealTimeTS107>(rate, 45, 84, layout, isa);
        run->log.Init(run->detector.get());
        run->detector->FrameHandler = &run->log;
        run->name = std::move(name);
        ConfigureAsEffect(*run->detector);
        runs.push_back(std::move(run));
    };
    // The reference run goes first because runs.front() is the baseline the others are compared
    // against.
    add(TDetectorLayout::Reference, TKernelIsa::Baseline, "reference");
    // Instruction sets the machine lacks are skipped, so the number of compared runs depends on
    // the host.
    for (auto isa : {TKernelIsa::Baseline, TKernelIsa::Sse41, TKernelIsa::Avx2, TKernelIsa::Avx512})
        if (KernelIsaSupported(isa))
            add(TDetectorLayout::Vectorised, isa, KernelIsaName(isa));

    // Setting changes at fixed points of the programme, applied to every detector alike.
    const std::vector<std::pair<double, std::function<void(TRealTimeTS107&)>>> changes = {
        {0.3, [](TRealTimeTS107& d) { d.SetSelectivity(0.03f); }},
        {0.6, [](TRealTimeTS107& d) { d.SetFrequencyDeviation(0.2f); }},
        {0.8, [](TRealTimeTS107& d) { d.SetSharpness(0.7f); d.SetRelativeGate(0.3f); }},
        {1.0, [](TRealTimeTS107& d) {
             d.Equalizer = true;
             for (int i = 0; i < 84; ++i)
                 d.SetEqualizerKoeficient(i, 0.5f + 0.01f * static_cast<float>(i));
         }},
        {1.2, [](TRealTimeTS107& d) { d.SetOption_AutoTune(true); d.SetSelectivity(0.02f); }},
        {1.7, [](TRealTimeTS107& d) { d.SetOption_Monophonic(true); }},
        {2.0, [](TRealTimeTS107& d) { d.Reset(); }},
    };

    const auto audio = Programme(rate);
    std::uint32_t random = 12345;
    std::size_t at = 0;
    std::size_t nextChange = 0;
    while (at < audio.size()) {
        // A fixed-seed linear congruential generator gives the same irregular buffer sizes on
        // every run.
        random = random * 1664525u + 1013904223u;
        // (random >> 8) % 700 lies in 0 to 699, so a piece holds 1 to 700 samples and is cut short
        // at the end; frame and block boundaries therefore fall anywhere inside a buffer.
        const std::size_t piece = std::min<std::size_t>(1 + (random >> 8) % 700, audio.size() - at);
        for (auto& run : runs)
            run->detector->OnDataReceived(const_cast<std::int16_t*>(audio.data() + at), piece * 2);
        at += piece;
        // A change fires after the first piece that reaches its time; 0.3 s is 13230 samples at
        // 44100 Hz. One piece can pass several change points, hence the loop, and every run gets
        // the same pieces, so each change lands on the same sample for all of them.
        while (nextChange < changes.size() &&
               static_cast<double>(at) >= changes[nextChange].first * rate) {
            for (auto& run : runs)
                changes[nextChange].second(*run->detector);
            ++nextChange;
        }
    }

    const Run& reference = *runs.front();
    // These checks keep the comparison from passing on empty output: enough frames, some notes,
    // and a deviation moved away from the 0.2 set at 0.6 s.
    ASSERT_GT(reference.log.States.size(), 200u);
    int notesHeard = 0;
    for (const auto& frame : reference.log.States)
        for (bool on : frame)
            notesHeard += on;
    EXPECT_GT(notesHeard, 100); // the programme does make notes
    EXPECT_NE(reference.detector->Deviation.load(), 0.2f); // and auto-tune retuned

    for (std::size_t r = 1; r < runs.size(); ++r) {
        const Run& run = *runs[r];
        ASSERT_EQ(run.log.States.size(), reference.log.States.size()) << run.name;
        for (std::size_t f = 0; f < reference.log.States.size(); ++f) {
            ASSERT_EQ(run.log.States[f], reference.log.States[f])
                << run.name << " at " << rate << " Hz, frame " << f;
            // memcmp demands identical bits, so +0.0 against -0.0, or two NaNs with different
            // bits, count as differences where float == would judge otherwise.
            ASSERT_EQ(std::memcmp(run.log.Intensities[f].data(),
                                  reference.log.Intensities[f].data(), 84 * sizeof(float)),
                      0)
                << run.name << " at " << rate << " Hz, frame " << f;
        }
        // The energy bank left after the last sample is compared as well as the logged frames.
        EXPECT_EQ(std::memcmp(run.detector->Energy.Data(), reference.detector->Energy.Data(),
                              84 * sizeof(float)),
                  0)
            << run.name;
    }
}

class LayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(LayoutTest, VectorisedLayoutsMatchTheReferenceBitForBit)
{
    CheckLayoutsAgree(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rates, LayoutTest, ::testing::Values(44100, 48000, 22050, 8000, 4000));

} // namespace
