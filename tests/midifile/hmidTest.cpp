/*
 * Checks hmid, which gathers event bytes per track and builds a Standard MIDI File from them. The
 * tests cover delays written as one to four variable-length bytes and channel events that each
 * carry a status byte. They also cover tracks created up to the one written to, and the conductor
 * prefix of time signature, key signature and tempo. Chunk lengths and header counts are checked
 * for long texts, 256 tracks and a track past 24 bits of length. chunk and header build the
 * expected bytes by hand. CountingStream lets buildMidi write a file too large to keep while still
 * counting it.
 */
#include "MidiFileFixture.h"

#include "midifile/MidiNames.h"
#include "midifile/hmid.h"
#include "notes/TBaseStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Conductor defaults: 4/4 with 24 clocks and 8 thirty-seconds per quarter, C major, and 0x07A120 =
// 500000 microseconds per quarter.
const ByteVector EndOfTrack = hexBytes("00 FF 2F 00");
const ByteVector DefaultTimeSignature = hexBytes("00 FF 58 04 04 02 18 08");
const ByteVector DefaultKeySignature = hexBytes("00 FF 59 02 00 00");
const ByteVector DefaultTempo = hexBytes("00 FF 51 03 07 A1 20");
// Time signature, key signature and tempo of the conductor track.
constexpr std::size_t PrefixSize = 8 + 6 + 7;
// The MThd tag, its four length bytes and six header bytes.
constexpr std::size_t HeaderSize = 14;
constexpr std::size_t ChunkHeadSize = 8;

// The length takes four bytes, most significant first, so a 57-byte body gives 00 00 00 39.
ByteVector chunk(const char* type, const ByteVector& body)
{
    const std::size_t n = body.size();
    return concat({ textBytes(type),
        { static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
            static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n) },
        body });
}

// Format 1, a 16-bit track count high byte first, and division 0x78 = 120.
ByteVector header(unsigned trackCount)
{
    return concat({ hexBytes("4D 54 68 64 00 00 00 06 00 01"),
        { static_cast<unsigned char>(trackCount >> 8), static_cast<unsigned char>(trackCount) },
        hexBytes("00 78") });
}

// Keeps the first bytes written and counts the rest, for files too large to hold.
class CountingStream : public TBaseStream {
public:
    explicit CountingStream(std::size_t keep)
        : Keep(keep)
    { }
    // Stores only the first Keep bytes but counts every one, so buildMidi can write files too
    // large to hold and their length is still known.
    void PushData(char c) override
    {
        if (Kept.size() < Keep)
            Kept.push_back(static_cast<unsigned char>(c));
        ++Written;
    }
    // Reading and seeking do nothing, and Eof is always true. Position and size both report the
    // count written.
    bool PopData(char&) override { return false; }
    TStreamPos GetPos() override { return TStreamPos(Written); }
    void SetPos(TStreamPos) override { }
    TStreamPos GetSize() override { return TStreamPos(Written); }
    void Rewind() override { }
    void Forward() override { }
    bool Eof() override { return true; }

    std::size_t Keep;
    ByteVector Kept;
    std::size_t Written = 0;
};

} // namespace

// Seven bits per byte, with the high bit set on all but the last: 239 is 1 * 128 + 0x6F, so 81 6F.
// 0x0FFFFFFF is the largest four bytes hold.
TEST(hmid, VariableLengthQuantitiesHaveOneToFourBytes)
{
    const struct {
        unsigned long delay;
        const char* bytes;
    } cases[] = {
        { 0, "00" },
        { 0x40, "40" },
        { 127, "7F" },
        { 128, "81 00" },
        { 239, "81 6F" },
        { 0x2000, "C0 00" },
        { 0x3FFF, "FF 7F" },
        { 0x4000, "81 80 00" },
        { 0x100000, "C0 80 00" },
        { 0x1FFFFF, "FF FF 7F" },
        { 0x200000, "81 80 80 00" },
        { 0x8000000, "C0 80 80 00" },
        { 0x0FFFFFFF, "FF FF FF 7F" },
    };
    for (const auto& c : cases) {
        hmid midi;
        midi.writeDelay(2, c.delay);
        EXPECT_EQ(hexText(midi.Tracks[2].Data), hexText(hexBytes(c.bytes))) << c.delay;
    }
}

TEST(hmid, DelaysBeyondTwentyEightBitsAreSplitByEmptyTextEvents)
{
    // Four bytes cannot say 0x10000000; the pause is carried in steps that every reader
    // skips, so the next event still lands on its tick.
    hmid midi;
    // Each maximal delta carries an empty text event (FF 01 00) that adds no ticks. The remaining
    // 5 is left as the delta of whatever is written next.
    midi.writeDelay(1, 0x0FFFFFFFul * 2 + 5);
    EXPECT_EQ(hexText(midi.Tracks[1].Data), "FF FF FF 7F FF 01 00 FF FF FF 7F FF 01 00 05");
}

TEST(hmid, ChannelEventsCarryTheirOwnStatusByte)
{
    const struct {
        const char* what;
        void (*write)(hmid&);
        const char* bytes;
    } cases[] = {
        { "note-on ch 1", [](hmid& m) { m.writeNoteOn(1, 60, 127, 1); }, "90 3C 7F" },
        { "note-on ch 16", [](hmid& m) { m.writeNoteOn(1, 60, 1, 16); }, "9F 3C 01" },
        { "note-off ch 1", [](hmid& m) { m.writeNoteOff(1, 60, 1); }, "80 3C 00" },
        { "note-off ch 10", [](hmid& m) { m.writeNoteOff(1, 0, 10); }, "89 00 00" },
        { "program ch 1", [](hmid& m) { m.writeProgramChange(1, 0, 1); }, "C0 00" },
        { "program ch 16", [](hmid& m) { m.writeProgramChange(1, 127, 16); }, "CF 7F" },
        // 255 stands for the track number: track 1 writes channel 1.
        { "note-on ch of track 1", [](hmid& m) { m.writeNoteOn(1, 64, 100, 255); }, "90 40 64" },
        { "no running status",
            [](hmid& m) {
                m.writeNoteOn(1, 60, 90, 2);
                m.writeDelay(1, 0);
                m.writeNoteOn(1, 62, 90, 2);
            },
            "91 3C 5A 00 91 3E 5A" },
    };
    // The status is the event type plus channel minus 1 (9F is note-on on channel 16).
    // writeNoteOff takes no velocity and writes 00.
    for (const auto& c : cases) {
        hmid midi;
        c.write(midi);
        EXPECT_EQ(hexText(midi.Tracks[1].Data), c.bytes) << c.what;
    }
}

TEST(hmid, ChannelTwoFiftyFiveOnTrackThreeIsChannelThree)
{
    hmid midi;
    midi.writeNoteOn(3, 60, 100, 255);
    midi.writeNoteOff(3, 60, 255);
    midi.writeProgramChange(3, 5, 255);
    // All three event kinds map 255 on track 3 to nibble 2: 92, 82, C2.
    EXPECT_EQ(hexText(midi.Tracks[3].Data), "92 3C 64 82 3C 00 C2 05");
}

TEST(hmid, WritingToATrackCreatesEveryTrackUpToIt)
{
    hmid midi;
    ASSERT_EQ(midi.Tracks.size(), 1u);
    midi.writeDelay(4, 0);
    // Tracks 1 to 3 come into being with no data and no name.
    EXPECT_EQ(midi.Tracks.size(), 5u);
    EXPECT_TRUE(midi.Tracks[3].Data.empty());
    EXPECT_TRUE(midi.Tracks[3].Name.empty());
}

TEST(hmid, AnEmptyNameCreatesNoTrack)
{
    hmid midi;
    midi.setTrackName(5, "");
    EXPECT_EQ(midi.Tracks.size(), 1u);
    midi.setTrackName(2, "Piano");
    EXPECT_EQ(midi.Tracks.size(), 3u);
    // Clearing a name leaves the track in place, whereas the first empty name created nothing.
    midi.setTrackName(2, "");
    EXPECT_EQ(midi.Tracks.size(), 3u);
    EXPECT_EQ(midi.Tracks[2].Name, "");
}

TEST(hmid, DefaultFileIsHeaderAndConductorTrack)
{
    hmid midi;
    const ByteVector expected = concat({ hexBytes("4D 54 68 64 00 00 00 06 00 01 00 01 00 78"),
        chunk("MTrk",
            concat({ DefaultTimeSignature, DefaultKeySignature, DefaultTempo, EndOfTrack })) });
    // With only the conductor, the header counts one track.
    EXPECT_EQ(hexText(buildFile(midi)), hexText(expected));
}

TEST(hmid, ConductorTrackOfTheExampleIsFiftySevenBytesLong)
{
    hmid midi;
    midi.Copyright = CopyrightMsg;
    midi.writeDelay(1, 0);
    midi.writeNoteOn(1, 60, 127, 1);
    const ByteVector file = buildFile(midi);
    const ByteVector expectedStart = concat({ hexBytes("4D 54 68 64 00 00 00 06 00 01 00 02 00 78"),
        hexBytes("4D 54 72 6B 00 00 00 39 00 FF 02 1C"), textBytes("Created with TAVI VST plugin"),
        hexBytes("00 FF 58 04 04 02 18 08 00 FF 59 02 00 00 00 FF 51 03 07 A1 20 00 FF 2F 00"),
        hexBytes("4D 54 72 6B 00 00 00 08 00 90 3C 7F 00 FF 2F 00") });
    EXPECT_EQ(hexText(file), hexText(expectedStart));
}

TEST(hmid, HeaderFieldsGoIntoTheConductorPrefix)
{
    hmid midi;
    midi.Numerator = 3;
    midi.DenominatorPower = 3;
    midi.KeySharps = -3;
    midi.KeyMinor = 1;
    midi.QuarterDuration = 0x123456;
    midi.Division = 0x1E0;
    hmid::Bytes prefix;
    midi.prepareTrack0(prefix);
    // 03 03 is 3/8. FD is -3 as a signed byte, followed by 01 for minor. The tempo fills three
    // bytes. Division lands in header bytes 12 and 13.
    EXPECT_EQ(hexText(prefix), "00 FF 58 04 03 03 18 08 00 FF 59 02 FD 01 00 FF 51 03 12 34 56");
    const ByteVector file = buildFile(midi);
    EXPECT_EQ(hexText(ByteVector(file.begin() + 12, file.begin() + 14)), "01 E0");
}

TEST(hmid, TempoChangesFollowTheConductorPrefix)
{
    hmid midi;
    midi.writeDelay(0, 960);
    midi.writeQuarterDurationChange(250000);
    // The change at delta 960 (87 40) follows the prefix and precedes end of track.
    const ByteVector expected = concat({ header(1),
        chunk("MTrk",
            concat({ DefaultTimeSignature, DefaultKeySignature, DefaultTempo,
                hexBytes("87 40 FF 51 03 03 D0 90"), EndOfTrack })) });
    EXPECT_EQ(hexText(buildFile(midi)), hexText(expected));
}

TEST(hmid, NamedTrackStartsWithItsNameEvent)
{
    hmid midi;
    midi.setTrackName(1, "Voice");
    midi.writeDelay(1, 0);
    midi.writeNoteOff(1, 60, 1);
    const ByteVector file = buildFile(midi);
    const ByteVector track1 = chunk("MTrk",
        concat(
            { hexBytes("00 FF 03 05"), textBytes("Voice"), hexBytes("00 80 3C 00"), EndOfTrack }));
    ASSERT_GE(file.size(), track1.size());
    EXPECT_EQ(hexText(ByteVector(file.end() - track1.size(), file.end())), hexText(track1));
    // data 4 + name 5 + 8
    EXPECT_EQ(track1[7], 17);
}

TEST(hmid, TextsOfOneHundredTwentyEightBytesAndMoreGetATwoByteLength)
{
    // A meta event's length is a variable-length quantity: a single byte 0x80..0xFF would be
    // read as the start of a longer number and break the file.
    const struct {
        std::size_t length;
        std::size_t written;
        const char* lengthBytes;
    } cases[] = {
        { 127, 127, "7F" }, { 128, 128, "81 00" }, { 200, 200, "81 48" }, { 255, 255, "81 7F" },
        { 300, 255, "81 7F" }, // cut to 255 bytes
    };
    for (const auto& c : cases) {
        hmid midi;
        midi.Copyright = std::string(c.length, 'c');
        midi.setTrackName(1, std::string(c.length, 'n'));
        const ByteVector file = buildFile(midi);
        const std::size_t lengthSize = c.written >= 128 ? 2 : 1;
        const ByteVector nameEvent
            = concat({ hexBytes("00 FF 03"), hexBytes(c.lengthBytes), ByteVector(c.written, 'n') });
        const ByteVector track1 = chunk("MTrk", concat({ nameEvent, EndOfTrack }));
        const ByteVector track0 = chunk("MTrk",
            concat({ hexBytes("00 FF 02"), hexBytes(c.lengthBytes), ByteVector(c.written, 'c'),
                DefaultTimeSignature, DefaultKeySignature, DefaultTempo, EndOfTrack }));
        EXPECT_EQ(hexText(file), hexText(concat({ header(2), track0, track1 }))) << c.length;
        // The chunk head (8), the text, its length bytes, 00 FF 03, and end of track (4).
        EXPECT_EQ(track1.size(), 8 + c.written + lengthSize + 3 + 4) << c.length;
    }
}

TEST(hmid, TrackNumbersStopAtTwoHundredFiftyFive)
{
    hmid midi;
    // Track 255 is the highest; asking for 256 throws instead of growing the table.
    midi.updateTrackNumber(255);
    EXPECT_EQ(midi.Tracks.size(), 256u);
    EXPECT_THROW(midi.updateTrackNumber(256), std::out_of_range);
}

TEST(hmid, TwoHundredFiftySixTracksAreCountedInFull)
{
    // The count has 16 bits; cutting it to one byte would announce 0 tracks.
    hmid midi;
    midi.writeDelay(255, 0);
    midi.writeNoteOn(255, 60, 100, 1);
    const ByteVector file = buildFile(midi);
    EXPECT_EQ(hexText(ByteVector(file.begin() + 10, file.begin() + 12)), "01 00");
    const ByteVector lastTrack = chunk("MTrk", concat({ hexBytes("00 90 3C 64"), EndOfTrack }));
    EXPECT_EQ(hexText(ByteVector(file.end() - lastTrack.size(), file.end())), hexText(lastTrack));
    // 254 empty tracks between: chunk head and end of track, 12 bytes each.
    const std::size_t track0Size = ChunkHeadSize + PrefixSize + 4;
    // The conductor chunk is 8 + 21 + 4 = 33 bytes; tracks 1 to 254 hold no events.
    EXPECT_EQ(file.size(), HeaderSize + track0Size + 254 * 12 + lastTrack.size());
}

TEST(hmid, TrackDataBeyondTwentyFourBitsGetsItsFullChunkLength)
{
    // Sixteen mebibytes of events: the length needs the chunk length's top byte, which the
    // file has room for; a reader then finds the end of the track where it is.
    hmid midi;
    // 2^24 / 4 + 10 = 4194314 four-byte events, 16777256 bytes; with end of track that is
    // 16777260, past 0xFFFFFF.
    const std::size_t events = (1u << 24) / 4 + 10;
    midi.Tracks.emplace_back().Data.assign(events * 4, 0x00); // only the length matters here
    // Track 1's chunk starts after the 14-byte header and the 33-byte conductor, at 47; the stream
    // keeps through its 8-byte head.
    const std::size_t track1 = HeaderSize + ChunkHeadSize + PrefixSize + 4;
    CountingStream stream(track1 + 8);
    midi.buildMidi(stream);
    const std::size_t length = events * 4 + 4;
    ASSERT_GT(length, 0xFFFFFFu);
    const ByteVector& kept = stream.Kept;
    EXPECT_EQ(hexText(ByteVector(kept.begin() + track1, kept.begin() + track1 + 4)), "4D 54 72 6B");
    const std::size_t written = std::size_t(kept[track1 + 4]) << 24
        | std::size_t(kept[track1 + 5]) << 16 | std::size_t(kept[track1 + 6]) << 8
        | kept[track1 + 7];
    EXPECT_EQ(written, length);
    // Every byte is counted, though only 55 are kept.
    EXPECT_EQ(stream.Written, track1 + 8 + length);
}

TEST(hmid, ATrackLeftOutOfTheTableWritesNothing)
{
    hmid midi;
    CountingStream stream(16);
    // A default hmid has no track 7, so nothing is written.
    midi.maketrack(stream, 7);
    EXPECT_EQ(stream.Written, 0u);
}

TEST(hmid, StaticHelpersWriteMostSignificantFirst)
{
    hmid::Bytes bytes;
    // addShortInt writes 16 bits high byte first (-2 as FF FE), add3Bytes writes 24 bits, and
    // addString writes only the count of characters given. The same helpers also write to a
    // stream.
    hmid::addShortInt(bytes, 0x1234);
    hmid::add3Bytes(bytes, 0x07A120);
    hmid::addString(bytes, "MTrkXX", 4);
    hmid::addShortInt(bytes, -2);
    EXPECT_EQ(hexText(bytes), "12 34 07 A1 20 4D 54 72 6B FF FE");
    CountingStream stream(8);
    hmid::addShortInt(stream, 0x0102);
    hmid::addString(stream, "MThd", 4);
    EXPECT_EQ(hexText(stream.Kept), "01 02 4D 54 68 64");
}
