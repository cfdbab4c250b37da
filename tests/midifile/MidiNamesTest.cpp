#include "midifile/MidiNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MidiNames, CopyrightText)
{
    EXPECT_STREQ(CopyrightMsg, "Created with TAVI VST plugin");
    EXPECT_EQ(std::strlen(CopyrightMsg), 28u);
}

TEST(MidiNames, NoteNameTablesInFourSpellings)
{
    const struct {
        const char* const* table;
        const char* joined;
    } cases[] = {
        { NoteNames, "C C# D D# E F F# G G# A B H" },
        { NoteNamesB, "C C# D D# E F F# G G# A A# B" },
        { NoteFlatNames, "C Db D Eb E F Gb G Ab A B H" },
        { NoteFlatNamesB, "C Db D Eb E F Gb G Ab A Bb B" },
    };
    for (const auto& c : cases) {
        std::string joined;
        for (int i = 0; i < 12; ++i) {
            if (i > 0)
                joined += ' ';
            joined += c.table[i];
        }
        EXPECT_EQ(joined, c.joined);
    }
}

TEST(MidiNames, GetNoteNamePicksTheTableAndFoldsTheOctave)
{
    const struct {
        int note;
        bool sharps;
        bool hNaming;
        const char* name;
    } cases[] = {
        { 60, true, true, "C" },
        { 70, true, true, "B" },
        { 71, true, true, "H" },
        { 70, true, false, "A#" },
        { 71, true, false, "B" },
        { 61, false, true, "Db" },
        { 70, false, true, "B" },
        { 70, false, false, "Bb" },
        { 0, false, false, "C" },
        { 127, true, false, "G" },
        // Below zero the names continue downwards instead of reading before the table.
        { -1, true, false, "B" },
        { -1, true, true, "H" },
        { -12, false, false, "C" },
        { -13, true, false, "B" },
        { -2147483647 - 1, true, false, "E" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getNoteName(c.note, c.sharps, c.hNaming), c.name)
            << c.note << " " << c.sharps << " " << c.hNaming;
}

TEST(MidiNames, GeneralMidiProgramNamesAreNumberedFromZero)
{
    for (int i = 0; i < 128; ++i) {
        const std::string prefix = std::to_string(i) + " ";
        ASSERT_NE(GMPatchNames[i], nullptr) << i;
        EXPECT_EQ(std::string(GMPatchNames[i]).substr(0, prefix.size()), prefix) << i;
        EXPECT_GT(std::strlen(GMPatchNames[i]), prefix.size()) << i;
    }
    EXPECT_STREQ(GMPatchNames[0], "0 Acoustic Grand Piano");
    EXPECT_STREQ(GMPatchNames[4], "4 Rhodes Piano");
    EXPECT_STREQ(GMPatchNames[50], "50 SynthStrings 1");
    EXPECT_STREQ(GMPatchNames[75], "75 Pan Flute ");
    EXPECT_STREQ(GMPatchNames[87], "87 Lead 8 (bass + lead)");
    EXPECT_STREQ(GMPatchNames[103], "103 FX 8 (sci-fi)");
    EXPECT_STREQ(GMPatchNames[127], "127 Gunshot");
}
