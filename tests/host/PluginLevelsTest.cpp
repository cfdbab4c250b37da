// The levels tavi collects from the plug-in for the clean-up.

#include "host/AudioFile.h"
#include "host/PluginHost.h"
#include "host/PluginLevels.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

namespace {

using namespace tavi::test;

// A recording whose length is unknown (or absurd) must not make tavi reserve room for it up
// front: the levels take room as they come, one frame per 10 ms.
TEST(PluginLevels, ARecordingOfUnknownLengthTakesRoomAsItComes)
{
    const std::vector<float> melody = AudioFileReader(exampleAudio()).readAll();
    std::vector<std::size_t> frames;
    for (const std::int64_t announced :
        { static_cast<std::int64_t>(melody.size()), std::numeric_limits<std::int64_t>::max() }) {
        PluginHost host(taviPlugin(), 44100.0f, 512);
        PluginLevels levels(host, announced);
        ASSERT_TRUE(levels.active());
        host.resume();
        std::vector<float> output(512);
        for (std::size_t at = 0; at < melody.size(); at += 512) {
            const int n = static_cast<int>(std::min<std::size_t>(512, melody.size() - at));
            host.processBlock(melody.data() + at, output.data(), n);
        }
        const NoteLevels kept = levels.take();
        EXPECT_EQ(kept.notes, 84) << announced;
        frames.push_back(kept.frames());
        host.suspend();
    }
    // A frame every 10 ms of what the plug-in heard (not the digital silence around the melody).
    EXPECT_GT(frames[0], melody.size() / 441 * 3 / 4);
    EXPECT_EQ(frames[1], frames[0]);
}

// No exception may cross the plug-in that calls the tap: a frame that cannot be kept (here an
// observer that fails, as an allocation would) ends the collection, and says so.
TEST(PluginLevels, AFrameThatCannotBeKeptEndsTheCollectionNotTheProgram)
{
    const std::vector<float> melody = AudioFileReader(exampleAudio()).readAll();
    PluginHost host(taviPlugin(), 44100.0f, 512);
    PluginLevels levels(host, static_cast<std::int64_t>(melody.size()));
    int seen = 0;
    levels.observe(
        [](void* context, std::int64_t, const TaviLevelFrame&) {
            if (++*static_cast<int*>(context) == 100)
                throw std::bad_alloc();
        },
        &seen);
    host.resume();
    std::vector<float> output(512);
    for (std::size_t at = 0; at + 512 <= melody.size(); at += 512)
        host.processBlock(melody.data() + at, output.data(), 512);
    EXPECT_TRUE(levels.failed());
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(levels.take().frames(), 99u);
    host.suspend();
}

} // namespace
