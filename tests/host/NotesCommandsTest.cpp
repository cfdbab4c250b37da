// tavi notes-dump and notes-to-midi on real notes files.

#include "HostTestFixture.h"

#include "notes/TFStream.h"
#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tavi::test;

std::string writeNotesFile(const std::filesystem::path& path)
{
    TNotes notes;
    notes.Copyright = "Created with TAVI VST plugin";
    notes.Tempo = 90.0;
    TNote* note = notes.InsertNote(22050, 44100, 36, 0, 255, 1, 1); // MIDI 60, velocity 127
    note->SetSkipped(true);
    notes.InsertNote(33075, 55125, 40, -624, 40, 2, 10); // MIDI 64, velocity 100
    notes.Tracks[2].Name = "Violin";
    notes.Bars.InsertBar(TBar(0, TBarInfo { 0, 4 }));
    std::string error;
    EXPECT_TRUE(TFStream::Save(path.string().c_str(), notes, error)) << error;
    return path.string();
}

TEST(NotesCommands, DumpPrintsHeaderTracksBarsAndNotes)
{
    ScratchFolder folder;
    const std::string path = writeNotesFile(folder / "song.tnotes");
    const ProgramRun run = runTavi({ "notes-dump", path });
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Copyright:       \"Created with TAVI VST plugin\""), std::string::npos);
    EXPECT_NE(run.out.find("Tempo:           90 quarter notes per minute"), std::string::npos);
    EXPECT_NE(run.out.find("\"Violin\""), std::string::npos);
    EXPECT_NE(run.out.find("Time signature:  4/4"), std::string::npos);
    EXPECT_NE(run.out.find("Bars:            1"), std::string::npos);
    EXPECT_NE(run.out.find("Notes:           2"), std::string::npos);
    EXPECT_NE(run.out.find("     22050       1.000      44100       2.000   60      127       -     1       1  enabled,marked,skipped"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("     33075       1.500      55125       2.500   64      100      40     2      10  enabled,marked"),
        std::string::npos)
        << run.out;
}

TEST(NotesCommands, DumpRefusesBadFilesWithOneLine)
{
    ScratchFolder folder;
    const std::string bad = (folder / "bad.tnotes").string();
    std::ofstream(bad, std::ios::binary) << "TNotez";
    const std::string missing = (folder / "missing.tnotes").string();
    const std::string cut = (folder / "cut.tnotes").string();
    {
        TNotes notes;
        notes.InsertNote(0, 22050, 36, 0, 255, 1, 1);
        std::string error;
        ASSERT_TRUE(TFStream::Save(cut.c_str(), notes, error)) << error;
        std::filesystem::resize_file(cut, 40);
    }
    struct Row {
        std::string path;
        std::string message;
    };
    // The message of the notes format, and then what went wrong.
    for (const Row& row : { Row { bad, "Unknown data format signature <" + bad + ">" },
             Row { missing,
                 "Cannot open file <" + missing + "> for reading. (No such file or directory)" },
             Row { folder.path.string(),
                 "Can't read byte from stream. <" + folder.path.string() + "> (Is a directory)" },
             Row { cut,
                 "Can't read byte from stream. <" + cut
                     + "> (the file ends early, after 40 bytes)" } }) {
        const ProgramRun run = runTavi({ "notes-dump", row.path });
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "tavi notes-dump: " + row.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(NotesCommands, UsageAndHelp)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "notes-dump" }, { "notes-dump", "a", "b" }, { "notes-to-midi", "a" },
             { "notes-dump", "--bogus", "a" } }) {
        const ProgramRun run = runTavi(args);
        EXPECT_EQ(run.exitStatus, 2) << args[0];
    }
    for (const char* command : { "notes-dump", "notes-to-midi" }) {
        const ProgramRun run = runTavi({ command, "--help" });
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out.rfind(std::string("Usage: tavi ") + command, 0), 0u) << run.out;
    }
}

} // namespace
