/*
 * Tests how messages become desktop windows. With a MessageWindowScope alive on the calling thread
 * and a display set, showMessage runs zenity, or kdialog when zenity is absent; otherwise it
 * writes one line to stderr. The fixture replaces PATH with a folder of fake shell scripts that
 * log their arguments, sets DISPLAY, clears WAYLAND_DISPLAY and removes any message handler,
 * restoring all of it in TearDown. The expected logs are therefore the exact argument lists each
 * program received.
 */
#include "platform/MessageWindow.h"
#include "platform/ShowMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Puts fake dialog programs on PATH (alone, so that real ones are not found) and a display in
// the environment. Each fake writes its arguments, one a line, to a log and exits with
// `answer`.
class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tavi-message-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        save("PATH", savedPath_);
        save("DISPLAY", savedDisplay_);
        save("WAYLAND_DISPLAY", savedWayland_);
        ::setenv("PATH", (dir_ / "bin").c_str(), 1);
        ::setenv("DISPLAY", ":99", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // An empty handler makes showMessage take the window or stderr path. The returned previous
        // handler is kept for TearDown.
        previousHandler_ = setMessageHandler({});
    }
    void TearDown() override
    {
        setMessageHandler(previousHandler_);
        restore("PATH", savedPath_);
        restore("DISPLAY", savedDisplay_);
        restore("WAYLAND_DISPLAY", savedWayland_);
        fs::remove_all(dir_);
    }

    // The script appends each argument on its own line to one shared log, so successive calls
    // accumulate in order. Its exit status lets a test imitate a dismissed window or a failing
    // program.
    void fake(const std::string& name, int answer)
    {
        fs::path program = dir_ / "bin" / name;
        std::ofstream(program) << "#!/bin/sh\n"
                               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                               << (dir_ / "log").string() << "'\n"
                               << "exit " << answer << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string logged() const
    {
        std::ifstream in(dir_ / "log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void save(const char* name, std::string& into)
    {
        const char* value = std::getenv(name);
        // Stores "=" plus the value, so an empty string means unset while a set-but-empty variable
        // is kept as "=". restore skips that leading "=".
        into = value ? std::string("=") + value : "";
    }
    static void restore(const char* name, const std::string& saved)
    {
        if (saved.empty())
            ::unsetenv(name);
        else
            ::setenv(name, saved.c_str() + 1, 1);
    }

    fs::path dir_;
    std::string savedPath_, savedDisplay_, savedWayland_;
    MessageHandler previousHandler_;
};

TEST_F(MessageWindowTest, EditorThreadGetsAZenityWindowWithTitleAndExplanation)
{
    fake("zenity", 0);
    fake("kdialog", 0);
    MessageWindowScope editorOpen;
    ::testing::internal::CaptureStderr();
    showMessage("Error writing file \"<b>x</b>.mid\".", "Error");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The fake zenity receives --no-markup, so the <b> tags in the message are shown as text. Its
    // --text joins title and message with a blank line.
    EXPECT_EQ(logged(),
        "--warning\n--no-markup\n--no-wrap\n--title=TAVI Audio To MIDI VST\n"
        "--text=Error\n\nError writing file \"<b>x</b>.mid\".\n");
}

TEST_F(MessageWindowTest, KdialogWhenThereIsNoZenity)
{
    // Exit status 1 from kdialog still counts as shown, so showMessageWindow returns true.
    fake("kdialog", 1); // closed with the window's close button: still dismissed
    MessageWindowScope editorOpen;
    EXPECT_TRUE(showMessageWindow("Communication with MIDIServer failed.", "Device"));
    EXPECT_EQ(logged(),
        "--title\nTAVI Audio To MIDI VST\n--sorry\nDevice\n\n"
        "Communication with MIDIServer failed.\n");
}

TEST_F(MessageWindowTest, OtherThreadsNoDisplayOrAFailingProgramFallBackToStderr)
{
    fake("zenity", 0);
    ::testing::internal::CaptureStderr();
    // No MessageWindowScope exists yet on this thread, so zenity is not run and the log stays
    // empty.
    showMessage("no editor on this thread", "A");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TAVI: A: no editor on this thread\n");
    EXPECT_EQ(logged(), "");

    MessageWindowScope editorOpen;
    ::unsetenv("DISPLAY");
    // With DISPLAY unset and WAYLAND_DISPLAY cleared in SetUp, no window program is chosen.
    EXPECT_EQ(messageWindowProgram(), "");
    ::testing::internal::CaptureStderr();
    showMessage("no display", "B");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TAVI: B: no display\n");

    ::setenv("DISPLAY", ":99", 1);
    // Exit status 5 from zenity is taken as a failure, so the message also goes to stderr.
    fake("zenity", 5); // cannot open its window
    ::testing::internal::CaptureStderr();
    showMessage("window failed", "C");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "TAVI: C: window failed\n");
}

// Scopes nest: windows stay wanted until the outermost scope ends, not when the inner one does.
TEST_F(MessageWindowTest, ScopesNestAndEndWithTheirThread)
{
    EXPECT_FALSE(messageWindowsWanted());
    {
        MessageWindowScope outer;
        {
            MessageWindowScope inner;
            EXPECT_TRUE(messageWindowsWanted());
        }
        EXPECT_TRUE(messageWindowsWanted());
    }
    EXPECT_FALSE(messageWindowsWanted());
}

} // namespace
