// The host output behind the real detector: a tone streamed in host blocks must reach the
// host as one dated note.

#include "engine/TRealTimeTS107.h"
#include "routing/TNoteRecorder.h"
#include "routing/TVSTMIDIOut.h"
#include "tests/routing/RoutingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using tavi::test::TFakeHost;

namespace {

std::vector<std::int16_t> tone(double hz, double seconds, int rate, double amplitude)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return samples;
}

} // namespace

TEST(HostOutputDetector, ToneInBlocksGivesOneDatedNoteOnAndANoteOff)
{
    constexpr int kRate = 44100;
    constexpr int kBlock = 512;
    TRealTimeTS107 detector(kRate, 45, 84);
    TFakeHost host;
    TNoteRecorder recorder;
    detector.FrameHandler = &recorder;
    recorder.Init(&detector);
    recorder.active = true;
    auto* out = new TVSTMIDIOut(&host);
    recorder.addListener(out);
    out->Open();
    host.events.clear();

    std::vector<std::int16_t> audio = tone(440.0, 0.5, kRate, 16000.0);
    const std::size_t toneEnd = audio.size();
    audio.resize(toneEnd + kRate / 2, 0);
    for (std::size_t start = 0; start < audio.size(); start += kBlock) {
        const std::size_t n = std::min<std::size_t>(kBlock, audio.size() - start);
        detector.OnDataReceived(audio.data() + start, n * 2);
        host.samplesProcessed += static_cast<std::int64_t>(n);
    }

    ASSERT_EQ(host.events.size(), 2u);
    const auto& on = host.events[0];
    const auto& off = host.events[1];
    EXPECT_EQ(on.word, 0x644590UL); // key 69, velocity 100 on channel 1
    EXPECT_EQ(off.word, 0x004580UL);

    // Dated at the end of the deciding frame, moved back by the note's latency.
    const int latency = recorder.GetNoteLatency(45);
    const std::int64_t onFrameEnd = on.blockStart + on.deltaFrames + latency;
    EXPECT_EQ(onFrameEnd % 441, 0);
    EXPECT_LT(on.deltaFrames + latency, kBlock + 441); // the frame ended inside the block
    EXPECT_GE(on.deltaFrames + latency, 0);
    EXPECT_LT(std::llabs(on.blockStart + on.deltaFrames), kRate * 50 / 1000)
        << "onset more than 50 ms from the tone's start";
    const std::int64_t offPosition = off.blockStart + off.deltaFrames;
    // The resonators ring on after the tone: the note ends a little after it, never before.
    EXPECT_GT(offPosition, static_cast<std::int64_t>(toneEnd));
    EXPECT_LT(offPosition, static_cast<std::int64_t>(toneEnd) + kRate * 200 / 1000);
}
