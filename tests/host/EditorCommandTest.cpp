#include "tests/host/HostTestFixture.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <filesystem>
#include <memory>
#include <string>

namespace tavi::test {
namespace {

    const char* const kThirdPartyEditor = "/usr/lib/vst/3BandEQ-vst.so"; // dpf-plugins-vst

    struct Picture {
        int width = 0;
        int height = 0;
    };

    Picture pictureSize(const std::string& path)
    {
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
            cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return {};
        return { cairo_image_surface_get_width(surface.get()),
            cairo_image_surface_get_height(surface.get()) };
    }

    TEST(EditorCommandTest, ScreenshotOfAnotherPluginsEditorAfterTheAudioPlayed)
    {
        if (!std::filesystem::exists(kThirdPartyEditor))
            GTEST_SKIP() << kThirdPartyEditor << " is not installed";
        XvfbServer server;
        ScratchFolder folder;
        const std::string shot = (folder / "shot.png").string();
        ProgramRun run = runTavi(
            { "editor", exampleAudio(), "--plugin", kThirdPartyEditor, "--screenshot", shot });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find("Screenshot written: " + shot), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Streamed "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("X errors"), std::string::npos) << run.out;
        const Picture picture = pictureSize(shot);
        EXPECT_GT(picture.width, 100);
        EXPECT_GT(picture.height, 100);
    }

    TEST(EditorCommandTest, ClearErrors)
    {
        ProgramRun noDisplay = runTavi({ "editor" }, { "DISPLAY=" });
        EXPECT_EQ(noDisplay.exitStatus, 1);
        EXPECT_NE(noDisplay.err.find("cannot open the X display"), std::string::npos)
            << noDisplay.err;

        XvfbServer server;
        ProgramRun badPage = runTavi({ "editor", "--page", "mixer" });
        EXPECT_EQ(badPage.exitStatus, 2);
        EXPECT_NE(badPage.err.find("--page"), std::string::npos) << badPage.err;

        ProgramRun noEditor = runTavi({ "editor", "--plugin", testPlugin("MidiSenderPlugin") });
        EXPECT_EQ(noEditor.exitStatus, 1);
        EXPECT_NE(noEditor.err.find("has no editor"), std::string::npos) << noEditor.err;

        ProgramRun help = runTavi({ "editor", "--help" });
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
    }

} // namespace
} // namespace tavi::test
