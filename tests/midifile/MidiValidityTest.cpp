// Every file the export writes is a valid Standard MIDI File, whatever the document holds:
// documents with random and extreme contents are converted and walked by a strict reader.

#include "MidiFileFixture.h"

#include "midifile/hmid.h"
#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// A file of header, conductor track and one track holding `events`.
ByteVector fileWithTrack(const ByteVector& events)
{
    // A default hmid already holds the conductor track, so emplace_back makes `events` track 1 and
    // the built file announces two tracks.
    hmid midi;
    midi.Tracks.emplace_back().Data = events;
    return buildFile(midi);
}

// Every choice comes from one mt19937 seeded in the constructor, so a given seed always gives the
// same sequence of documents and a failing document number can be reproduced.
class RandomDocuments {
public:
    explicit RandomDocuments(unsigned seed)
        : random(seed)
    { }

    // Gives a value in [0, n), for example 0 to 3 for below(4); n == 0 returns 0 rather than
    // taking a remainder by zero.
    unsigned below(unsigned n) { return n == 0 ? 0 : unsigned(random() % n); }
    // chance(70) holds when below(100) gives 0 to 69.
    bool chance(unsigned percent) { return below(100) < percent; }

    void fill(TNotes& notes)
    {
        // Ordinary tempos are mixed with zero, negative, NaN, infinite and extreme ones.
        static const double tempos[] = { 120, 0, -1, std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(), 1e-3, 3, 3.58, 60, 97.3, 300, 1000, 1e5, 1e9 };
        notes.Tempo = tempos[below(std::size(tempos))];
        notes.Numerator = std::uint8_t(chance(50) ? 4 : below(256));
        // Half the time 2, otherwise 0 to 7 or any byte, so exponents such as 31 are drawn too.
        notes.DenominatorPower = std::uint8_t(chance(50) ? 2 : below(chance(50) ? 8 : 256));
        notes.KeySharps = std::int8_t(below(256));
        notes.KeyMinor = std::int32_t(random());
        notes.Copyright = std::string(below(400), 'c');
        // Long pauses only where the tempo keeps the tick counts moderate.
        const bool fast = !(notes.Tempo <= 1000);
        const unsigned spans[] = { 1000, 1000000, 20000000, 4000000000u };
        // `fast` is a negated comparison, so NaN (for which every comparison is false) counts as
        // fast along with infinity and tempos above 1000; all of these get the 1000000 span.
        const unsigned span = fast ? 1000000 : spans[below(4)];
        const unsigned noteCount = below(40);
        for (unsigned i = 0; i < noteCount; ++i) {
            const TNoteTime begin = below(span);
            // At least 1, so each note ends after it begins.
            const TNoteTime length = 1 + below(chance(80) ? 50000 : span);
            const std::uint8_t track = std::uint8_t(chance(70) ? 1 + below(4) : 1 + below(255));
            // Keys and programs take any byte, volumes run from -100000 to 99999, and channels
            // from 0 to 20, past 1 to 16.
            TNote* note = notes.InsertNote(begin, begin + length, std::uint8_t(below(256)),
                std::int32_t(below(200000)) - 100000, std::uint8_t(below(256)), track,
                std::uint8_t(below(21)));
            note->Flags = chance(80) ? TNoteFlags::DefaultFlags : std::uint32_t(random());
            if (chance(20))
                notes.Tracks[track].Name = std::string(below(300), 'n');
        }
        if (chance(50) && span <= 20000000) {
            const unsigned barCount = below(10);
            for (unsigned i = 0; i < barCount; ++i)
                notes.Bars.InsertBar(TBar(below(span), TBarInfo { 0, 4 }));
            if (chance(50))
                notes.Bars.InsertBar(TBar(0, TBarInfo { 0, 4 }));
        }
    }

private:
    std::mt19937 random;
};

} // namespace

TEST(MidiValidity, TheCheckerRefusesBrokenFiles)
{
    // What cutting lengths and keys to a byte would have written.
    const struct {
        const char* what;
        ByteVector events;
    } broken[] = {
        { "text length 200 in one byte",
            concat({ hexBytes("00 FF 03 C8"), ByteVector(200, 'n') }) },
        { "MIDI note 128", hexBytes("00 90 80 7F") },
        { "velocity 200", hexBytes("00 90 3C C8") },
        { "five-byte delay", hexBytes("FF FF FF FF 7F 90 3C 7F") },
        { "running status", hexBytes("00 90 3C 7F 00 3E 7F") },
        { "cut event", hexBytes("00 90 3C") },
        { "time signature 4/2^31", hexBytes("00 FF 58 04 04 1F 18 08") },
        { "time signature 0/4", hexBytes("00 FF 58 04 00 02 18 08") },
    };
    for (const auto& b : broken)
        EXPECT_NE(smfProblem(fileWithTrack(b.events)), "") << b.what;

    // Header bytes 10 and 11 hold the track count. The conductor chunk starts at byte 14, and byte
    // 14 + 7 is the low byte of its length.
    ByteVector file = fileWithTrack(hexBytes("00 90 3C 7F"));
    EXPECT_EQ(smfProblem(file), "");
    file[11] = 1; // one track announced, two present
    EXPECT_NE(smfProblem(file), "");
    file[11] = 2;
    file[14 + 7] -= 1; // conductor chunk one byte short
    EXPECT_NE(smfProblem(file), "");
}

// The seed fixes all 300 documents, and the second argument of convertToFile alternates between
// them. ASSERT stops at the first failure, naming its number, tempo and counts.
TEST(MidiValidity, RandomDocumentsGiveValidFiles)
{
    RandomDocuments documents(20261212);
    for (int i = 0; i < 300; ++i) {
        TNotes notes;
        documents.fill(notes);
        const ByteVector file = convertToFile(notes, i % 2 == 0);
        ASSERT_EQ(smfProblem(file), "")
            << "document " << i << ", tempo " << notes.Tempo << ", " << notes.AllNotes.size()
            << " notes, " << notes.Bars.size() << " bars";
    }
}

// Track numbers include 0, the conductor. One delay in four is a full 32-bit draw, which can
// exceed what one four-byte delta states.
TEST(MidiValidity, RandomWriterCallsGiveValidFiles)
{
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        hmid midi;
        midi.Copyright = std::string(random() % 400, 'c');
        midi.KeySharps = int(random() % 15) - 7;
        midi.KeyMinor = int(random() % 2);
        for (int e = 0; e < 30; ++e) {
            const unsigned char t = static_cast<unsigned char>(random() % 256);
            midi.setTrackName(t, std::string(random() % 300, 'n'));
            midi.writeDelay(t, random() % 4 == 0 ? random() : random() % 1000);
            midi.writeNoteOn(t, static_cast<unsigned char>(random() % 128),
                static_cast<unsigned char>(random() % 128), 1 + random() % 16);
            midi.writeDelay(0, random() % 100000);
            midi.writeQuarterDurationChange(1 + int(random() % 0xFFFFFF));
        }
        ASSERT_EQ(smfProblem(buildFile(midi)), "") << i;
    }
}
