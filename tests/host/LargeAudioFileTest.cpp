// Audio outputs past 4 GiB, where the 32-bit sizes of WAV and AIFF end: a WAV file becomes
// RF64 and reads back whole; AIFF is refused before anything is written.

#include "host/AudioFile.h"
#include "host/HostError.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sndfile.h>

namespace {

using namespace tavi::test;

TEST(LargeAudioFile, AWavFileThatDoesNotFitFourGibibytesBecomesRf64)
{
    ScratchFolder folder;
    // 2^30 32-bit samples fill 4 GiB: one second more no longer fits.
    const std::int64_t frames = (std::int64_t(1) << 30) + 44100;
    if (std::filesystem::space(folder.path).available < std::uintmax_t(6) << 30)
        GTEST_SKIP() << "needs 6 GiB of free disk space";
    const std::string large = (folder / "large.wav").string();
    {
        AudioFileWriter writer(large, 44100, frames);
        const std::vector<float> block(1 << 16, 0.125f);
        for (std::int64_t done = 0; done < frames;) {
            const int n = static_cast<int>(std::min<std::int64_t>(block.size(), frames - done));
            writer.write(block.data(), n);
            done += n;
        }
        writer.commit();
    }
    AudioFileReader reader(large);
    EXPECT_EQ(reader.frames(), frames);
    EXPECT_EQ(reader.format() & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    std::filesystem::remove(large);

    // What is known to fit stays a plain WAV file, as every reader knows it.
    const std::string small = (folder / "small.wav").string();
    {
        AudioFileWriter writer(small, 44100, 1000);
        const std::vector<float> block(1000, 0.125f);
        writer.write(block.data(), 1000);
        writer.commit();
    }
    EXPECT_EQ(AudioFileReader(small).format() & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
}

TEST(LargeAudioFile, AnAiffFileThatWouldNotFitIsRefusedBeforeWriting)
{
    ScratchFolder folder;
    const std::string aiff = (folder / "large.aiff").string();
    EXPECT_NO_THROW(AudioFileWriter::checkFits(aiff, std::int64_t(1) << 29));
    EXPECT_THROW(AudioFileWriter::checkFits(aiff, std::int64_t(1) << 30), HostError);
    EXPECT_NO_THROW(
        AudioFileWriter::checkFits((folder / "large.wav").string(), std::int64_t(1) << 40));
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace
