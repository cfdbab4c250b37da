// The level display's feed: the audio thread publishes each frame's levels and the notes it
// sent, the editor's thread reads them whenever it likes, and the audio thread neither waits nor
// allocates.

#include "core/CTAVIguivstEx.h"
#include "tests/support/Tone.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/QuietHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;

TEST(LevelHandover, EditorReadsLevelsWhileAudioRunsWithoutAllocation)
{
    CTAVIguivstEx effect(quietHost);
    effect.dispatcher(effOpen, 0, 0, nullptr, 0.0f);
    effect.dispatcher(effMainsChanged, 0, 1, nullptr, 0.0f);

    // Two seconds of a 440 Hz tone (bank note 45) in blocks of 512.
    std::vector<float> tone = tavi::test::sineTone(440.0, 2.0, kRate);

    std::atomic<bool> done { false };
    std::size_t audioAllocations = 0;
    std::thread audio([&] {
        std::vector<float> out(512);
        tavi::test::AllocationCounter counter;
        for (std::size_t at = 0; at < tone.size(); at += 512) {
            float* in[] = { tone.data() + at };
            float* outs[] = { out.data() };
            effect.processReplacing(
                in, outs, static_cast<VstInt32>(std::min<std::size_t>(512, tone.size() - at)));
            // A host's audio thread runs once per block; a tenth of real time is enough
            // for the editor to look in while the tone plays.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        audioAllocations = counter.count();
        done = true;
    });

    // The editor's side: as often as it can, as an editor's idle does every 50 ms.
    std::vector<unsigned char> levels;
    int reads = 0;
    int sounding = 0;
    int sent = 0;
    bool othersSent = false;
    while (!done) {
        effect.getIntenseToVector(levels);
        ASSERT_EQ(levels.size(), 84u);
        ++reads;
        if (levels[45] == 255)
            ++sounding;
        const SentKeys keys = effect.takeSentKeys();
        if (keys.has(45))
            ++sent;
        for (int note = 0; note < 84; ++note)
            othersSent = othersSent || (note != 45 && keys.has(note));
    }
    audio.join();
    effect.getIntenseToVector(levels);

    EXPECT_EQ(audioAllocations, 0u);
    EXPECT_GT(reads, 10);
    EXPECT_GT(sounding, 0); // the tone was seen sounding while it played
    EXPECT_EQ(levels[45], 255);
    EXPECT_GT(sent, 0); // and sent, after the clean-up
    EXPECT_FALSE(othersSent);
    // Taking empties the record; the last frames' notes were taken once.
    effect.takeSentKeys();
    EXPECT_TRUE(effect.takeSentKeys().empty());
    effect.dispatcher(effMainsChanged, 0, 0, nullptr, 0.0f);
}

} // namespace
