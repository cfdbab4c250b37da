// The levels tavi takes from the plug-in for its pictures.

#include "host/AudioFile.h"
#include "host/PluginHost.h"
#include "host/PluginLevels.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

using namespace tavi::test;

// No exception may cross the plug-in that calls the tap: a frame that cannot be kept (here an
// observer that fails, as an allocation would) ends the levels, and says so.
TEST(PluginLevels, AFrameThatCannotBeKeptEndsTheCollectionNotTheProgram)
{
    const std::vector<float> melody = AudioFileReader(exampleAudio()).readAll();
    PluginHost host(taviPlugin(), 44100.0f, 512);
    PluginLevels levels(host);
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
    host.suspend();
}

} // namespace
