// tavi notes-to-midi on real notes files, its MIDI files read back by midicsv and mido.

#include "HostTestFixture.h"

#include "notes/TFStream.h"
#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace tavi::test;

std::string runReader(const std::string& command, int& status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

TEST(NotesToMidiCommand, WritesAFileThatMidicsvAndMidoRead)
{
    ScratchFolder folder;
    TNotes notes;
    notes.Copyright = "Created with TAVI VST plugin";
    notes.Tempo = 90.0;
    notes.InsertNote(22050, 44100, 36, 0, 255, 1, 1); // MIDI 60 from 1 s to 2 s
    notes.InsertNote(33075, 55125, 40, -624, 40, 2, 10); // MIDI 64, velocity 100, program 40
    notes.InsertNote(0, 11025, 43, 0, 255, 1, 1)->SetSkipped(true); // left out
    notes.Tracks[2].Name = "Violin";
    const std::string input = (folder / "song.tnotes").string();
    const std::string output = (folder / "song.mid").string();
    std::string error;
    ASSERT_TRUE(TFStream::Save(input.c_str(), notes, error)) << error;

    const ProgramRun run = runTavi({ "notes-to-midi", input, output });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // At 90 per minute a second is 180 ticks.
    int status = -1;
    const std::string csv = runReader("midicsv '" + output + "' 2>&1", status);
    EXPECT_EQ(status, 0) << csv;
    for (const char* line :
        { "0, 0, Header, 1, 3, 120", "1, 0, Copyright_t, \"Created with TAVI VST plugin\"",
            "1, 0, Tempo, 666667", "2, 180, Note_on_c, 0, 60, 127", "2, 360, Note_off_c, 0, 60, 0",
            "3, 0, Title_t, \"Violin\"", "3, 270, Program_c, 9, 40",
            "3, 270, Note_on_c, 9, 64, 100", "3, 450, Note_off_c, 9, 64, 0" })
        EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
    EXPECT_EQ(csv.find(", 67,"), std::string::npos) << "the skipped note was written";

    // mido's view, as printed by the MIDI export's reader script: track, channel, key,
    // velocity, ticks and seconds of each note (666667 us per quarter: a second is a hair
    // over 1.0).
    const std::string mido = runReader(
        "/usr/bin/python3 " TAVI_SOURCE_DIR "/tests/midifile/read_midi.py '" + output + "' 2>&1",
        status);
    EXPECT_EQ(status, 0) << mido;
    for (const char* line : { "header\t1\t3\t120", "name\t2\tViolin",
             "note\t1\t1\t60\t127\t180\t360\t1.0000",
             "note\t2\t10\t64\t100\t270\t450\t1.5000" })
        EXPECT_NE(mido.find(line), std::string::npos) << line << "\n" << mido;
    EXPECT_EQ(mido.find("\t67\t"), std::string::npos) << "the skipped note was written";
}

TEST(NotesToMidiCommand, ATimeSignatureReadersRefuseIsWrittenAsFourFour)
{
    ScratchFolder folder;
    for (const int power : { 31, 255 }) {
        TNotes notes;
        notes.DenominatorPower = static_cast<std::uint8_t>(power);
        notes.InsertNote(0, 22050, 36, 0, 255, 1, 1);
        const std::string input = (folder / "odd.tnotes").string();
        const std::string output = (folder / "odd.mid").string();
        std::string error;
        ASSERT_TRUE(TFStream::Save(input.c_str(), notes, error)) << error;
        const ProgramRun run = runTavi({ "notes-to-midi", input, output });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        int status = -1;
        const std::string csv = runReader("midicsv '" + output + "' 2>&1", status);
        EXPECT_NE(csv.find("Time_signature, 4, 2, 24, 8"), std::string::npos) << power << csv;
        const std::string mido
            = runReader("/usr/bin/python3 " TAVI_SOURCE_DIR "/tests/midifile/read_midi.py '"
                    + output + "' 2>&1",
                status);
        EXPECT_EQ(status, 0) << power << mido;
    }
}

TEST(NotesToMidiCommand, AnUnreadableNotesFileLeavesNoMidiFile)
{
    ScratchFolder folder;
    const std::string bad = (folder / "bad.tnotes").string();
    const std::string output = (folder / "out.mid").string();
    {
        std::FILE* file = std::fopen(bad.c_str(), "wb");
        std::fputs("TNotez", file);
        std::fclose(file);
    }
    const ProgramRun run = runTavi({ "notes-to-midi", bad, output });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "tavi notes-to-midi: Unknown data format signature <" + bad + ">\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(NotesToMidiCommand, AnUnwritableTargetIsReported)
{
    ScratchFolder folder;
    TNotes notes;
    notes.InsertNote(0, 22050, 36, 0, 255, 1, 1);
    const std::string input = (folder / "song.tnotes").string();
    std::string error;
    ASSERT_TRUE(TFStream::Save(input.c_str(), notes, error)) << error;
    const std::string output = (folder / "missing" / "out.mid").string();
    const ProgramRun run = runTavi({ "notes-to-midi", input, output });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
        "tavi notes-to-midi: Cannot open file <" + output
            + "> for writing. (No such file or directory)\n");
}

} // namespace
