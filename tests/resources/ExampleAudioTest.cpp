// The bundled example audio: its format, and that each note of the melody is audibly the
// note it claims to be (its strongest semitone is the melody's key).

#include "host/AudioFile.h"
#include "resources/ExampleMelody.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

// The example file is looked up in the folder named by the TAVI_BINARY_DIR macro.
const std::string examplePath = std::string(TAVI_BINARY_DIR) + "/example.wav";

// Power of one frequency in a stretch of samples (Goertzel).
double powerAt(const std::vector<float>& samples, std::size_t first, std::size_t count,
    double frequency, int sampleRate)
{
    // This is the Goertzel recurrence with coefficient 2cos(2πf/rate). After the loop, previous
    // and older hold the last two states, and the returned expression is the squared magnitude at
    // f. Samples from first to first+count are read unchecked, so the caller must keep that range
    // in bounds.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / sampleRate);
    double previous = 0.0, older = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double current = samples[i] + coefficient * previous - older;
        older = previous;
        previous = current;
    }
    return previous * previous + older * older - coefficient * previous * older;
}

TEST(ExampleAudio, IsSmallMonoSixteenBitAt44100)
{
    ASSERT_TRUE(std::filesystem::exists(examplePath));
    EXPECT_LT(std::filesystem::file_size(examplePath), 1000000u);
    AudioFileReader reader(examplePath);
    EXPECT_EQ(reader.sampleRate(), 44100);
    EXPECT_EQ(reader.channels(), 1);
    EXPECT_EQ(reader.format(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Converts frames to seconds at the checked rate; for example, 220500 frames are 5 s.
    const double seconds = static_cast<double>(reader.frames()) / 44100.0;
    EXPECT_GT(seconds, 3.0);
    EXPECT_LT(seconds, 8.0);
}

TEST(ExampleAudio, EachNoteSoundsAtItsKey)
{
    AudioFileReader reader(examplePath);
    const std::vector<float> samples = reader.readAll();
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);

    for (const example::MelodyNote& note : example::melody()) {
        // The middle of the note, away from its attack and release.
        const auto first = static_cast<std::size_t>((note.start + 0.05) * 44100);
        const auto count = static_cast<std::size_t>((note.length - 0.1) * 44100);
        ASSERT_LE(first + count, samples.size());
        int loudest = 0;
        double loudestPower = -1.0;
        // Tries keys 36 to 96 in equal temperament from 440 Hz at key 69; for example, key 81
        // gives 880 Hz. Only a strictly greater power replaces the leader, so a tie keeps the
        // lower key.
        for (int key = 36; key <= 96; ++key) {
            const double power
                = powerAt(samples, first, count, 440.0 * std::pow(2.0, (key - 69) / 12.0), 44100);
            if (power > loudestPower) {
                loudestPower = power;
                loudest = key;
            }
        }
        EXPECT_EQ(loudest, note.key) << "note at " << note.start << " s";
    }
}

TEST(ExampleAudio, RestsBetweenNotesAreSilent)
{
    const std::vector<float> samples = AudioFileReader(examplePath).readAll();
    const auto& notes = example::melody();
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
        // Each rest is trimmed by 5 ms at both ends, and every sample inside must be exactly zero.
        const double restStart = notes[i].start + notes[i].length + 0.005;
        const double restEnd = notes[i + 1].start - 0.005;
        for (auto s = static_cast<std::size_t>(restStart * 44100);
             s < static_cast<std::size_t>(restEnd * 44100); ++s)
            ASSERT_EQ(samples[s], 0.0f) << "rest after note " << i;
    }
}

} // namespace
