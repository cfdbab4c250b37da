// The notes file format: pinned bytes, round trips, old and foreign data, and every kind of
// malformed input refused with its message before it can reach the model.

#include "NotesInvariantsFixture.h"

#include "notes/TFStream.h"
#include "notes/TMemStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds a notes stream field by field.
struct Builder {
    // data is declared before stream, so it is constructed first. The stream refers to it from its
    // own initializer.
    std::vector<char> data;
    TMemStream stream { data };

    // Writes the signature and then version, time base and note count as 32-bit values. The count
    // is written as given and never checked against the records that follow, so the malformed
    // cases can claim more notes than they contain.
    Builder& Header(std::uint32_t version = 1, std::uint32_t timeBase = 22050, std::uint32_t count = 0)
    {
        TSerial::WriteSignature(stream, "TNotes");
        stream << version << timeBase << count;
        return *this;
    }
    Builder& Note(std::uint32_t begin, std::uint32_t end, std::uint8_t midiNote = 60,
        std::uint8_t track = 1, std::uint32_t flags = 0x4, std::uint32_t userData = 0)
    {
        // The field order of one record is pinned in ANoteRecordIsPinnedByteForByte. The volume is
        // always -624, the two bytes around the track are 255 and 1, and flags come last.
        stream << begin << end << midiNote << std::uint32_t(-624) << std::uint8_t(255) << track
               << std::uint8_t(1) << userData << flags;
        return *this;
    }
    Builder& Tail(double tempo = 120.0, std::uint32_t trackCount = 0, bool bars = true)
    {
        stream << trackCount;
        for (std::uint32_t i = 0; i < trackCount; ++i)
            stream << std::string(i == 1 ? "Piano" : "");
        // The read test expects the four bytes 3, 3, 0xFE, 7 to come back as numerator 3,
        // denominator power 3, KeySharps -2 and KeyMinor 1.
        stream << std::string("(c)") << tempo << std::uint8_t(3) << std::uint8_t(3)
               << std::uint8_t(0xFE) << std::uint8_t(7);
        if (bars)
            stream << std::uint32_t(1) << std::uint32_t(0) << std::uint32_t(3);
        return *this;
    }
};

// The message ReadFrom throws for the bytes, or "" when it reads them.
std::string ReadError(std::vector<char> bytes, TNotes& notes)
{
    TMemStream stream(bytes);
    try {
        notes.ReadFrom(stream);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Reads into a fresh document, for cases where only the message matters.
std::string ReadError(std::vector<char> bytes)
{
    TNotes notes;
    return ReadError(std::move(bytes), notes);
}

// Serializes the document into a new byte vector through a memory stream.
std::vector<char> Written(const TNotes& notes)
{
    std::vector<char> data;
    TMemStream stream(data);
    notes.WriteTo(stream);
    return data;
}

TEST(TNotesFormat, AnEmptyDocumentIsPinnedByteForByte)
{
    TNotes notes;
    // Integers are stored big-endian. The time base 22050 is 0x5622 and appears as 0, 0, 0x56,
    // 0x22. The header values are the defaults checked in StartsWithTheDefaultHeaderAndEmptyMaps.
    const unsigned char expected[] = {
        'T', 'N', 'o', 't', 'e', 's', // signature
        0, 0, 0, 1, // version
        0, 0, 0x56, 0x22, // time base 22050
        0, 0, 0, 0, // notes
        0, 0, 0, 0, // track names
        0, 0, 0, 0, // copyright
        0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 6, // tempo 120.0
        4, 2, 0, 0, // numerator, denominator power, sharps, minor
        0, 0, 0, 0, // bars
    };
    std::vector<char> data = Written(notes);
    EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.end()),
        std::vector<unsigned char>(std::begin(expected), std::end(expected)));
}

TEST(TNotesFormat, ANoteRecordIsPinnedByteForByte)
{
    TNotes notes;
    // Key 36 is written as MIDI note 60. The read test below turns MIDI note 20 into key 252, and
    // both pairs fit an offset of 24 wrapped to a byte.
    TNote* note = notes.InsertNote(0x01020304, 0x05060708, 36, -624, 255, 2, 16);
    note->UserData = 0xCAFEBABE;
    note->Flags = TNoteFlags::EnabledFlag | TNoteFlags::SkippedFlag;
    std::vector<char> data = Written(notes);
    // The volume -624 in 32-bit two's complement is 0xFFFFFD90, stored big-endian.
    const unsigned char record[] = { 1, 2, 3, 4, 5, 6, 7, 8, 60, 0xFF, 0xFF, 0xFD, 0x90, 255, 2, 16,
        0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0x6 };
    // The record starts after 6 signature bytes and three 4-byte header fields, which makes 18
    // bytes. It is 24 bytes long.
    ASSERT_GE(data.size(), 18u + 24u);
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 18, data.begin() + 42),
        std::vector<unsigned char>(std::begin(record), std::end(record)));
}

TEST(TNotesFormat, ADocumentReadsBackEqual)
{
    TNotes original;
    FillExampleDocument(original);
    TNotes copy;
    // Reading the written bytes back must succeed and give an equal document that still keeps the
    // map invariants.
    ASSERT_EQ(ReadError(Written(original), copy), "");
    EXPECT_TRUE(DocumentsEqual(copy, original));
    EXPECT_TRUE(DocumentInvariantsHold(copy));
    // A second round trip changes nothing either (the track table does not grow).
    TNotes again;
    ASSERT_EQ(ReadError(Written(copy), again), "");
    EXPECT_TRUE(DocumentsEqual(again, original));
    // The bytes from the second round trip must equal the first, so nothing accumulates between
    // round trips.
    EXPECT_EQ(Written(again), Written(original));
}

TEST(TNotesFormat, ADocumentSavedToAFileLoadsBackEqual)
{
    namespace fs = std::filesystem;
    // TAVI_BINARY_DIR is a macro supplied by the build; the test writes its file under it.
    const fs::path dir = fs::path(TAVI_BINARY_DIR) / "test-files" / "notes";
    fs::create_directories(dir);
    const std::string path = (dir / "roundtrip.tnotes").string();
    TNotes original;
    FillExampleDocument(original);
    // Enough notes for several 64 KiB buffers.
    for (int i = 0; i < 10000; ++i)
        original.InsertNote(TNoteTime(i * 100), TNoteTime(i * 100 + 250), std::uint8_t(i % 84), -i,
            std::uint8_t(i % 130), std::uint8_t(1 + i % 9), std::uint8_t(1 + i % 16));
    std::string error;
    // Save and Load return false and fill error on failure; the assertion prints that text.
    ASSERT_TRUE(TFStream::Save(path.c_str(), original, error)) << error;
    TNotes loaded;
    ASSERT_TRUE(TFStream::Load(path.c_str(), loaded, error)) << error;
    EXPECT_TRUE(DocumentsEqual(loaded, original));
}

TEST(TNotesFormat, WritesTheExampleFileThatTheCommandLineDumps)
{
    // build/example.tnotes: `tavi notes-dump build/example.tnotes` prints it.
    TNotes notes;
    FillExampleDocument(notes);
    const std::string path = std::string(TAVI_BINARY_DIR) + "/example.tnotes";
    std::string error;
    ASSERT_TRUE(TFStream::Save(path.c_str(), notes, error)) << error;
    TNotes loaded;
    ASSERT_TRUE(TFStream::Load(path.c_str(), loaded, error)) << error;
    EXPECT_TRUE(DocumentsEqual(loaded, notes));
}

TEST(TNotesFormat, ReadsFieldsAsTheFormatDefinesThem)
{
    Builder b;
    // The header claims 3 notes, and exactly three records follow. They are not in time order, so
    // reading must sort them.
    b.Header(1, 44100, 3)
        .Note(44100, 88200, 20, 1, 0xF, 1234)
        .Note(10, 10, 60, 2, 0x0)
        .Note(22050, 22051, 60, 2, 0x5)
        .Tail(96.0, 3);
    TNotes notes;
    // The document already holds one bar and five track entries before reading. This shows what
    // reading replaces and what it adds to.
    notes.Bars.InsertBar(TBar(5, TBarInfo { 0, 2 }));
    notes.Tracks.resize(5);
    notes.Tracks[4].Name = "kept";
    ASSERT_EQ(ReadError(b.data, notes), "");
    ASSERT_EQ(notes.AllNotes.size(), 3u);
    // Time base 44100: half the stored times; times that become equal make a note one
    // unit long.
    const TNote* shortest = notes.AllNotes[0];
    EXPECT_EQ(shortest->GetBeginTime(), 5u);
    EXPECT_EQ(shortest->GetEndTime(), 6u);
    EXPECT_EQ(shortest->Flags, 0u);
    const TNote* middle = notes.AllNotes[1];
    EXPECT_EQ(middle->GetBeginTime(), 11025u);
    EXPECT_EQ(middle->GetEndTime(), 11026u);
    EXPECT_EQ(middle->Flags, TNoteFlags::EnabledFlag | TNoteFlags::ExcludedFlag);
    const TNote* low = notes.AllNotes[2];
    EXPECT_EQ(low->GetBeginTime(), 22050u);
    EXPECT_EQ(low->GetEndTime(), 44100u);
    EXPECT_EQ(low->Key, 252); // MIDI note 20
    EXPECT_EQ(low->Flags, TNoteFlags::EnabledFlag | TNoteFlags::MarkedFlag
            | TNoteFlags::ExcludedFlag | TNoteFlags::SkippedFlag);
    EXPECT_EQ(low->UserData, 0u); // read, not kept
    EXPECT_EQ(low->Volume, -624);
    EXPECT_EQ(notes.Copyright, "(c)");
    EXPECT_EQ(notes.Tempo, 96.0);
    EXPECT_EQ(notes.Numerator, 3);
    EXPECT_EQ(notes.DenominatorPower, 3);
    EXPECT_EQ(notes.KeySharps, -2);
    EXPECT_EQ(notes.KeyMinor, 1);
    // Names overwrite entries 0..M-1; later entries and counts stay; bars are added.
    ASSERT_EQ(notes.Tracks.size(), 5u);
    EXPECT_EQ(notes.Tracks[1].Name, "Piano");
    EXPECT_EQ(notes.Tracks[2].NoteCount, 2);
    EXPECT_EQ(notes.Tracks[4].Name, "kept");
    EXPECT_EQ(notes.Bars.size(), 2u);
    EXPECT_TRUE(DocumentInvariantsHold(notes));
}

TEST(TNotesFormat, VersionZeroEndsBeforeTheBars)
{
    Builder b;
    // Version 0 files stop after the header fields with no bar block. Tail(..., false) leaves that
    // block out, and reading must still succeed with no bars.
    b.Header(0, 22050, 1).Note(0, 100).Tail(120.0, 0, false);
    TNotes notes;
    ASSERT_EQ(ReadError(b.data, notes), "");
    EXPECT_EQ(notes.AllNotes.size(), 1u);
    EXPECT_TRUE(notes.Bars.empty());
}

TEST(TNotesFormat, RefusesMalformedStreamsWithTheirMessage)
{
    const std::string invalid = "Invalid data format";
    const std::string truncated = "Can't read byte from stream.";
    struct Case {
        const char* what;
        std::vector<char> bytes;
        std::string message;
    };
    auto stream = [](auto build) {
        Builder b;
        build(b);
        return b.data;
    };
    // Each case is checked both for its message and for leaving the document consistent. A
    // 0x80000000 note count is refused as invalid. The other huge counts and lengths are expected
    // to run out of bytes and report truncation.
    const Case cases[] = {
        { "wrong signature", { 'T', 'N', 'o', 't', 'e', 'z' }, "Unknown data format signature" },
        { "newer version", stream([](Builder& b) { b.Header(2).Tail(); }),
            "Cannot read file: newer or incompatible file format." },
        { "zero time base", stream([](Builder& b) { b.Header(1, 0).Tail(); }), invalid },
        { "negative note count", stream([](Builder& b) { b.Header(1, 22050, 0x80000000u).Tail(); }), invalid },
        { "note count beyond the data", stream([](Builder& b) { b.Header(1, 22050, 0x7FFFFFFF).Note(0, 1).Tail(); }),
            truncated },
        { "track 0", stream([](Builder& b) { b.Header(1, 22050, 1).Note(0, 10, 60, 0).Tail(); }), invalid },
        { "end before begin", stream([](Builder& b) { b.Header(1, 22050, 1).Note(10, 9).Tail(); }), invalid },
        { "time beyond note time", stream([](Builder& b) { b.Header(1, 1, 1).Note(0, 200000).Tail(); }),
            invalid },
        { "zero tempo", stream([](Builder& b) { b.Header().Tail(0.0); }), invalid },
        { "negative tempo", stream([](Builder& b) { b.Header().Tail(-120.0); }), invalid },
        { "huge track count", stream([](Builder& b) { b.Header(); b.stream << 0xFFFFFFFFu; }), truncated },
        { "huge string length",
            stream([](Builder& b) { b.Header(); b.stream << 0u << 0xFFFFFFF0u << std::uint8_t('x'); }),
            truncated },
        { "huge bar count",
            stream([](Builder& b) {
                // A complete version-1 document up to the tempo and header bytes is followed by a
                // bar count of 0x20000000 with only one bar's worth of data behind it.
                b.Header().Tail(120.0, 0, false);
                b.stream << 0x20000000u << 0u << 4u;
            }),
            truncated },
    };
    for (const Case& c : cases) {
        TNotes notes;
        // A refused stream must leave the document with its invariants intact, whatever part of it
        // was read.
        EXPECT_EQ(ReadError(c.bytes, notes), c.message) << c.what;
        EXPECT_TRUE(DocumentInvariantsHold(notes)) << c.what;
    }

    // An exponent past the double range gives an infinite tempo.
    Builder inf;
    inf.Header();
    inf.stream << 0u << std::string() << 0x4000000000000000ull << std::uint16_t(0x7FFF);
    inf.stream << std::uint8_t(4) << std::uint8_t(2) << std::uint8_t(0) << std::uint8_t(0) << 0u;
    EXPECT_EQ(ReadError(inf.data), invalid);
}

TEST(TNotesFormat, RefusesNotesSoOverlappedThatTheirListsWouldExplode)
{
    // 6000 notes all sounding together: 36 million sounding-list entries per map from a
    // 144 KB file. The document is left as it was.
    Builder b;
    b.Header(1, 22050, 6000);
    for (int i = 0; i < 6000; ++i)
        b.Note(std::uint32_t(i), 10000000);
    b.Tail();
    TNotes notes;
    // The one note already in the document checks that a refused file leaves it as it was, not
    // partly filled.
    notes.InsertNote(0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(ReadError(b.data, notes), "Invalid data format");
    EXPECT_EQ(notes.AllNotes.size(), 1u);
}

TEST(TNotesFormat, RefusesAStreamCutAnywhere)
{
    TNotes original;
    FillExampleDocument(original);
    const std::vector<char> full = Written(original);
    // Every prefix, from empty up to one byte short of the full data, must fail with the
    // truncation message and still keep the invariants.
    for (std::size_t length = 0; length < full.size(); ++length) {
        TNotes notes;
        std::string message = ReadError(std::vector<char>(full.begin(), full.begin() + length), notes);
        ASSERT_EQ(message, "Can't read byte from stream.") << "cut at " << length;
        ASSERT_TRUE(DocumentInvariantsHold(notes)) << "cut at " << length;
    }
}

TEST(TNotesFormat, LoadNamesTheFileInItsMessage)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(TAVI_BINARY_DIR) / "test-files" / "notes";
    fs::create_directories(dir);
    const std::string path = (dir / "bad.tnotes").string();
    Builder b;
    b.Header(1, 22050, 1).Note(0, 10, 60, 0).Tail();
    {
        // The writer gets a block of its own, so its lifetime ends before Load opens the same
        // path. The record on track 0 makes the file invalid.
        TFStream out(path.c_str(), std::ios::out | std::ios::binary, 0);
        for (char c : b.data)
            out.PushData(c);
    }
    TNotes notes;
    std::string error;
    EXPECT_FALSE(TFStream::Load(path.c_str(), notes, error));
    // Load appends the file path in angle brackets to the reader's message.
    EXPECT_EQ(error, "Invalid data format <" + path + ">");
}

} // namespace
