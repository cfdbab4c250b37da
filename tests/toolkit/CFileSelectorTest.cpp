// The file selector with a stand-in `zenity` on PATH (a script that records its arguments and
// answers as the user would) and with a host that offers its own selector.

#include "toolkit/CFileSelector.h"
#include "core/AudioEffectX.h"
#include "tests/support/DialogUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FakeZenity : public ::testing::Test {
protected:
    FakeZenity()
    {
        folder = fs::temp_directory_path() / ("tavi-zenity-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);
    }
    ~FakeZenity() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(folder);
    }
    // The script prints `answer` and exits with `status`, after writing its arguments.
    void answer(const std::string& text, int status)
    {
        const fs::path script = folder / "zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '"
                              << (folder / "args").string() << "'\nprintf '" << text << "'\nexit "
                              << status << "\n";
        chmod(script.c_str(), 0755);
    }
    std::string arguments()
    {
        std::ifstream in(folder / "args");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    VstFileSelect request(VstInt32 command)
    {
        VstFileSelect select {};
        select.command = command;
        select.returnPath = returned;
        select.sizeReturnPath = sizeof returned;
        return select;
    }

    fs::path folder;
    std::string oldPath;
    char returned[512] = {};
};

TEST_F(FakeZenity, SaveDialogReturnsThePathChosen)
{
    answer("/music/take one.mid\\n", 0);
    CFileSelector selector(nullptr);
    VstFileSelect select = request(kVstFileSave);
    std::strcpy(select.title, "Select MIDI file");
    VstFileType type {};
    std::strcpy(type.name, "MIDI files (*.mid)");
    std::strcpy(type.dosType, "mid");
    select.fileTypes = &type;
    select.nbFileTypes = 1;
    char initial[] = "midi_out.mid";
    select.initialPath = initial;
    EXPECT_EQ(selector.dialogKind(&select), "zenity");
    EXPECT_EQ(selector.run(&select), 1);
    EXPECT_STREQ(returned, "/music/take one.mid");
    const std::string args = arguments();
    EXPECT_NE(args.find("--save"), std::string::npos) << args;
    EXPECT_NE(args.find("--title=Select MIDI file"), std::string::npos) << args;
    EXPECT_NE(args.find("--filename=midi_out.mid"), std::string::npos) << args;
    EXPECT_NE(args.find("*.mid"), std::string::npos) << args;
}

TEST_F(FakeZenity, CancelOrAPathTooLongChangesNothing)
{
    CFileSelector selector(nullptr);
    answer("", 1);
    VstFileSelect select = request(kVstFileLoad);
    std::strcpy(returned, "kept");
    EXPECT_EQ(selector.run(&select), 0);
    EXPECT_STREQ(returned, "kept");
    EXPECT_NE(arguments().find("--title=Select a File to Open"), std::string::npos);

    answer("/" + std::string(600, 'x'), 0);
    EXPECT_EQ(selector.run(&select), 0);
    EXPECT_STREQ(returned, "kept");
}

TEST_F(FakeZenity, SeveralFilesAndFolders)
{
    CFileSelector selector(nullptr);
    answer("/a.wav\\n/b.wav\\n", 0);
    VstFileSelect several = request(kVstMultipleFilesLoad);
    ASSERT_EQ(selector.run(&several), 2);
    ASSERT_EQ(several.nbReturnPath, 2);
    EXPECT_STREQ(several.returnMultiplePaths[1], "/b.wav");
    EXPECT_NE(arguments().find("--multiple"), std::string::npos);

    answer("/music\\n", 0);
    VstFileSelect folder = request(kVstDirectorySelect);
    EXPECT_EQ(selector.run(&folder), 1);
    EXPECT_STREQ(returned, "/music");
    EXPECT_NE(arguments().find("--title=Select Directory"), std::string::npos);
}

// A host with a selector of its own.
int hostSelections = 0;
VstIntPtr selectorHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterCanDo)
        return std::strcmp(static_cast<const char*>(ptr), "openFileSelector") == 0
                || std::strcmp(static_cast<const char*>(ptr), "closeFileSelector") == 0
            ? 1
            : 0;
    if (opcode == audioMasterOpenFileSelector) {
        ++hostSelections;
        std::strcpy(static_cast<VstFileSelect*>(ptr)->returnPath, "/from/host.wav");
        return 1;
    }
    return 0;
}

TEST_F(FakeZenity, TheHostsSelectorOpensFilesButNeverSaves)
{
    answer("/from/zenity.mid\\n", 0);
    AudioEffectX effect(selectorHost, 1, 1);
    CFileSelector selector(&effect);
    VstFileSelect open = request(kVstFileLoad);
    EXPECT_EQ(selector.dialogKind(&open), "host");
    EXPECT_EQ(selector.run(&open), 1);
    EXPECT_STREQ(returned, "/from/host.wav");
    EXPECT_EQ(hostSelections, 1);

    VstFileSelect save = request(kVstFileSave);
    EXPECT_EQ(selector.run(&save), 1);
    EXPECT_STREQ(returned, "/from/zenity.mid");
    EXPECT_EQ(hostSelections, 1);
}

} // namespace

#include "tests/support/XvfbServer.h"


namespace {

// Without zenity and kdialog: the toolkit's own dialog, typed into through the X server.
TEST(OwnPathDialog, TypingAPathAndReturnChoosesIt)
{
    ASSERT_TRUE(tavi::test::sharedXvfbServer().running());
    if (!tavi::test::DialogUser::available())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path empty
        = fs::temp_directory_path() / ("tavi-nopath-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);

    CFileSelector selector(nullptr);
    char returned[512] = {};
    VstFileSelect select {};
    select.command = kVstFileSave;
    std::strcpy(select.title, "Select MIDI file");
    char initial[] = "/tmp/";
    select.initialPath = initial;
    select.returnPath = returned;
    select.sizeReturnPath = sizeof returned;
    EXPECT_EQ(selector.dialogKind(&select), "own");

    long chosen = 0;
    {
        tavi::test::DialogUser user("Select MIDI file", "take.mid");
        chosen = selector.run(&select);
        user.answered();
    }
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(empty);
    EXPECT_EQ(chosen, 1);
    EXPECT_STREQ(returned, "/tmp/take.mid");
}

} // namespace

#include "toolkit/MessageDialog.h"

namespace {

TEST(MessageDialog, ShowsUntilReturnIsPressed)
{
    ASSERT_TRUE(tavi::test::sharedXvfbServer().running());
    if (!tavi::test::DialogUser::available())
        GTEST_SKIP() << "xdotool is not installed";
    tavi::test::DialogUser user("Error");
    EXPECT_TRUE(runMessageDialog("Error", "Error saving log. The folder cannot be written."));
    user.answered();
}

} // namespace
