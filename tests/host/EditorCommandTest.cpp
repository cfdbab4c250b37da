#include "tests/host/HostTestFixture.h"
#include "tests/support/XvfbServer.h"
#include "toolkit/Palette.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
        // What another maker's plug-in and its libraries leave allocated at exit is not ours
        // to answer for in a leak-checking build.
        ProgramRun run = runTavi(
            { "editor", exampleAudio(), "--plugin", kThirdPartyEditor, "--screenshot", shot },
            { "ASAN_OPTIONS=detect_leaks=0" });
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find("Screenshot written: " + shot), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Streamed "), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("X errors"), std::string::npos) << run.out;
        const Picture picture = pictureSize(shot);
        EXPECT_GT(picture.width, 100);
        EXPECT_GT(picture.height, 100);
    }

    // A PNG picture's pixels, 0xRRGGBB each (empty when it cannot be read).
    struct Pixels {
        explicit Pixels(const std::string& path)
        {
            std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
                cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
                return;
            cairo_surface_flush(surface.get());
            width = cairo_image_surface_get_width(surface.get());
            const int height = cairo_image_surface_get_height(surface.get());
            const int stride = cairo_image_surface_get_stride(surface.get());
            const unsigned char* data = cairo_image_surface_get_data(surface.get());
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    values.push_back(
                        *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4)
                        & 0xFFFFFFu);
            }
        }
        unsigned at(int x, int y) const
        {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            return i < values.size() ? values[i] : 0xFFFFFFFFu;
        }
        int width = 0;
        std::vector<unsigned> values;
    };

    TEST(EditorCommandTest, ScreenshotsOfTavisPages)
    {
        XvfbServer server;
        ScratchFolder folder;
        std::vector<Pixels> shots;
        for (const char* page : { "main", "equalizer", "options", "about" }) {
            const std::string shot = (folder / (std::string(page) + ".png")).string();
            ProgramRun run = runTavi({ "editor", "--page", page, "--screenshot", shot });
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            const Picture picture = pictureSize(shot);
            EXPECT_EQ(picture.width, 400) << page; // the window's background image
            EXPECT_EQ(picture.height, 312) << page;
            shots.emplace_back(shot);
        }
        // The equalizer's first bar (C1, a white key), full height at the start (page area from
        // y 38, equalizer at (7, 10) on it, each bar 2 pixels wide after a 1-pixel gap).
        const unsigned bar = static_cast<unsigned>(Palette::kBar.red) << 16
            | static_cast<unsigned>(Palette::kBar.green) << 8 | Palette::kBar.blue;
        EXPECT_EQ(shots[1].at(7 + 1, 38 + 10 + 100), bar);
        EXPECT_NE(shots[0].at(7 + 1, 38 + 10 + 100), bar);
        // The pages differ where they show their own controls; the level display is the same.
        for (std::size_t i = 1; i < shots.size(); ++i) {
            int differing = 0;
            for (int y = 40; y < 300; y += 4) {
                for (int x = 4; x < 260; x += 4)
                    differing += shots[i].at(x, y) != shots[i - 1].at(x, y) ? 1 : 0;
            }
            EXPECT_GT(differing, 100) << "page " << i;
            EXPECT_EQ(shots[i].at(330, 150), shots[0].at(330, 150));
        }
    }

    TEST(EditorCommandTest, ScaleShowsTheEditorAtThatScale)
    {
        XvfbServer server;
        ScratchFolder folder;
        const struct {
            const char* scale;
            int width;
            int height;
        } cases[] = { { "1", 400, 312 }, { "1.5", 600, 468 }, { "2", 800, 624 } };
        for (const auto& c : cases) {
            const std::string shot = (folder / (std::string("scale-") + c.scale + ".png")).string();
            ProgramRun run = runTavi({ "editor", "--scale", c.scale, "--screenshot", shot });
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            const Picture picture = pictureSize(shot);
            EXPECT_EQ(picture.width, c.width) << c.scale;
            EXPECT_EQ(picture.height, c.height) << c.scale;
        }
        ProgramRun tooSmall = runTavi({ "editor", "--scale", "0.5" });
        EXPECT_EQ(tooSmall.exitStatus, 2);
        EXPECT_NE(tooSmall.err.find("--scale"), std::string::npos) << tooSmall.err;
    }

    TEST(EditorCommandTest, TheUserClosesTheWindowWhileAudioPlays)
    {
        XvfbServer server;
        ProgramRun run;
        std::thread editor([&] {
            run = runTavi({ "editor", exampleAudio(), "--loop", "--seconds", "60" });
        });
        // Waits for the window (xdotool --sync), then destroys it as a window manager may.
        const int closed
            = std::system("xdotool search --sync --name '^TAVI Audio To MIDI VST$' windowclose");
        editor.join();
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find("(closed by the user)"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("X errors"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("X error"), std::string::npos) << run.err;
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
