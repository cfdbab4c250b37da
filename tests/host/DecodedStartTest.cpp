// Normalizing reads the input once for its peak and keeps the start of a compressed file
// decoded; the conversion then streams those samples and reads the file on from where they
// end. Whatever part was kept, the plug-in must hear exactly the same audio.

#include "host/AudioFile.h"
#include "host/AudioToMidi.h"
#include "host/ConvertCleanup.h"
#include "tests/host/HostTestFixture.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <tuple>

namespace {

using namespace tavi::test;

// The example melody as a stereo FLAC (a compressed format, which seeks by decoding), its
// right channel at half level so that the plug-in hears a mix.
std::string writeStereoFlac(const ScratchFolder& folder)
{
    const std::vector<float> mono = AudioFileReader(exampleAudio()).readAll();
    std::vector<float> stereo;
    for (float sample : mono) {
        stereo.push_back(sample);
        stereo.push_back(0.5f * sample);
    }
    const std::string path = (folder / "melody.flac").string();
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(file);
    return path;
}

auto noteFields(const std::vector<EventNote>& notes)
{
    std::vector<std::tuple<std::int64_t, std::int64_t, int, int>> fields;
    for (const EventNote& n : notes)
        fields.emplace_back(n.begin, n.end, n.key, n.velocity);
    return fields;
}

TEST(DecodedStart, PlainSamplesAreReadAgainNotKept)
{
    DecodedStart start;
    EXPECT_GT(normalizingGain(exampleAudio(), -1.0, &start, kDecodedAhead), 1.0f);
    EXPECT_EQ(start.count, 0u);
}

TEST(DecodedStart, ThePlugInHearsTheSameWhateverPartWasDecodedAhead)
{
    ScratchFolder folder;
    const std::string path = writeStereoFlac(folder);
    const std::vector<float> whole = AudioFileReader(path).readAll();
    const float gain = normalizingGain(path, -1.0);
    ASSERT_GT(gain, 1.0f);

    AudioToMidiSettings settings;
    settings.pluginPath = taviPlugin();
    settings.blockSize = 512;
    // The levels it heard, frame by frame, drawn (not written): they must be the same too.
    settings.picturePath = (folder / "unused.png").string();
    settings.pictureFrames = true;
    settings.inputGain = gain;
    const AudioToMidiResult expected = convertAudioToNotes(path, settings);
    ASSERT_FALSE(expected.notes.empty());

    // Part of a block, whole blocks, the whole file, more room than the file needs.
    for (const std::size_t keep :
        { std::size_t { 1000 }, std::size_t { 3 * 512 }, whole.size(), whole.size() + 4096 }) {
        auto start = std::make_shared<DecodedStart>();
        EXPECT_EQ(normalizingGain(path, -1.0, start.get(), keep), gain) << keep;
        ASSERT_EQ(start->count, std::min(keep, whole.size())) << keep;
        EXPECT_TRUE(
            std::equal(start->samples.get(), start->samples.get() + start->count, whole.begin()))
            << keep;

        settings.decodedStart = start;
        const AudioToMidiResult result = convertAudioToNotes(path, settings);
        EXPECT_EQ(result.samples, expected.samples) << keep;
        EXPECT_EQ(noteFields(result.notes), noteFields(expected.notes)) << keep;
        ASSERT_TRUE(result.picture && expected.picture);
        EXPECT_EQ(result.picture->levelColumns(), expected.picture->levelColumns()) << keep;
    }
}

} // namespace
