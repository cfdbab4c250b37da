#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CPlugWindow.h"
#include "editor/CTAVIFrame.h"
#include "editor/guiEditor.h"
#include "toolkit/CControl.h"
#include "toolkit/CFrame.h"
#include "toolkit/COnOffButton.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>
#include <unistd.h>

namespace tavi::test {
namespace {

    using CPlugWindowTest = EditorFixture;

    // The centre of a view of the window, in window coordinates.
    std::pair<long, long> centreOf(const CView* view)
    {
        const CRect& r = view->getViewSize();
        return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }

    TEST_F(CPlugWindowTest, OpensAsLargeAsItsBackgroundOnTheMainPage)
    {
        ASSERT_EQ(openEditor(), 1);
        ASSERT_NE(window(), nullptr);
        EXPECT_TRUE(window()->isOpen());
        EXPECT_EQ(window()->getViewSize(), CRect(0, 0, editorWidth(), editorHeight()));
        EXPECT_EQ(window()->getPageRect().top, CPlugWindow::kPageTop);
        EXPECT_EQ(window()->getCurrentPage(), 0);
        EXPECT_EQ(window()->getPageButton(0)->getValue(), 1.0f);
        for (long page = 1; page < 4; ++page)
            EXPECT_EQ(window()->getPageButton(page)->getValue(), 0.0f);
        EXPECT_TRUE(automations().empty()); // opening reports nothing to the host
    }

    TEST_F(CPlugWindowTest, PageButtonsSwitchPagesWithAFadeAndStoreThePage)
    {
        ASSERT_EQ(openEditor(), 1);
        struct Case {
            long page;
            float stored;
        };
        for (const Case& c :
            { Case { 2, 4.0f }, Case { 1, 3.0f }, Case { 3, 5.0f }, Case { 0, 2.0f } }) {
            clearAutomations();
            const long fades = window()->getFadeCount();
            const auto [x, y] = centreOf(window()->getPageButton(c.page));
            click(x, y);
            EXPECT_EQ(window()->getCurrentPage(), c.page);
            EXPECT_EQ(window()->getFadeCount(), fades + 1);
            EXPECT_EQ(
                automationsOf(CPlugWindow::kActivePageParameter), std::vector<float> { c.stored });
            EXPECT_EQ(effect().getParameter(CPlugWindow::kActivePageParameter), c.stored);
            for (long other = 0; other < 4; ++other)
                EXPECT_EQ(
                    window()->getPageButton(other)->getValue(), other == c.page ? 1.0f : 0.0f);
        }
    }

    TEST_F(CPlugWindowTest, APageAskedForDuringAFadeFollowsIt)
    {
        ASSERT_EQ(openEditor(), 1);
        // The host's change waits in the mailbox for the idle time the fade gives the editor.
        std::thread([this] {
            effect().setParameter(CPlugWindow::kActivePageParameter, 5.0f);
        }).join();
        window()->showFrame(1, true);
        EXPECT_EQ(window()->getFadeCount(), 1);
        EXPECT_EQ(window()->getCurrentPage(), 3);
        int pagesShown = 0;
        for (long i = 0; i < window()->getNbViews(); ++i)
            pagesShown += dynamic_cast<CTAVIFrame*>(window()->getView(i)) ? 1 : 0;
        EXPECT_EQ(pagesShown, 1);
        for (long page = 0; page < 4; ++page)
            EXPECT_EQ(window()->getPageButton(page)->getValue(), page == 3 ? 1.0f : 0.0f);
    }

    TEST_F(CPlugWindowTest, AHostThatClosesTheEditorDuringAFade)
    {
        ASSERT_EQ(openEditor(), 1);
        closeOnHostIdle = true;
        const auto [x, y] = centreOf(window()->getPageButton(1));
        click(x, y); // the fade gives the host idle time, in which it closes the editor
        EXPECT_FALSE(closeOnHostIdle);
        EXPECT_EQ(window(), nullptr);
        EXPECT_FALSE(editor()->isEditorOpen());
        XSync(display(), False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display(), hostWindow(), &root, &parent, &children, &count));
        if (children)
            XFree(children);
        EXPECT_EQ(count, 0u);
        ASSERT_EQ(openEditor(), 1);
        EXPECT_EQ(window()->getCurrentPage(), 1);
    }

    TEST_F(CPlugWindowTest, TheLitButtonStaysLit)
    {
        ASSERT_EQ(openEditor(), 1);
        const auto [x, y] = centreOf(window()->getPageButton(0));
        const unsigned lit = pixel(x, y);
        click(x, y);
        EXPECT_EQ(window()->getCurrentPage(), 0);
        EXPECT_EQ(window()->getPageButton(0)->getValue(), 1.0f);
        EXPECT_EQ(window()->getFadeCount(), 0);
        EXPECT_TRUE(automationsOf(CPlugWindow::kActivePageParameter).empty());
        EXPECT_EQ(pixel(x, y), lit);
    }

    // Whether the button at (left, top) on screen shows the lower (on) half of its image: checked
    // at every opaque pixel where the two halves differ.
    struct ButtonLook {
        int matchesOn = 0;
        int matchesOff = 0;
    };

    ButtonLook lookOf(EditorFixture& fixture, long imageId, long left, long top)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/bmp%05ld.png", imageId);
        const std::string path = builtBundle() + "/Contents/Resources" + name;
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        ButtonLook look;
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            const int width = cairo_image_surface_get_width(image);
            const int half = cairo_image_surface_get_height(image) / 2;
            const int stride = cairo_image_surface_get_stride(image);
            const unsigned char* data = cairo_image_surface_get_data(image);
            auto at = [&](int x, int y) {
                return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            };
            for (int y = 0; y < half; y += 3) {
                for (int x = 0; x < width; x += 3) {
                    const std::uint32_t off = at(x, y);
                    const std::uint32_t on = at(x, y + half);
                    if ((off >> 24) != 0xFF || (on >> 24) != 0xFF || off == on)
                        continue;
                    const unsigned screen = fixture.pixelAt(left + x, top + y);
                    look.matchesOff += screen == (off & 0xFFFFFFu) ? 1 : 0;
                    look.matchesOn += screen == (on & 0xFFFFFFu) ? 1 : 0;
                }
            }
        }
        cairo_surface_destroy(image);
        return look;
    }

    TEST_F(CPlugWindowTest, LitAndDarkButtonsShowTheirImagesHalves)
    {
        ASSERT_EQ(openEditor(), 1);
        const long images[] = { 117, 116, 114, 115 };
        auto check = [&](long lit) {
            for (long page = 0; page < 4; ++page) {
                const CRect& r = window()->getPageButton(page)->getViewSize();
                const ButtonLook look = lookOf(*this, images[page], r.left, r.top);
                EXPECT_GT(page == lit ? look.matchesOn : look.matchesOff, 10) << "button " << page;
                EXPECT_EQ(page == lit ? look.matchesOff : look.matchesOn, 0) << "button " << page;
            }
        };
        check(0);
        const auto [x, y] = centreOf(window()->getPageButton(2));
        click(x, y);
        check(2);
    }

    TEST_F(CPlugWindowTest, ActivePageParameterShowsItsPageWithoutFade)
    {
        struct Case {
            float value;
            long page;
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Values that name no page (below 2, above 5, not numbers) leave the page shown.
        const Case cases[] = { { 4.0f, 2 }, { 3.9f, 1 }, { 7.0f, 1 }, { 0.0f, 1 }, { 1.5f, 1 },
            { nan, 1 }, { inf, 1 }, { -inf, 1 }, { 5.0f, 3 }, { 2.0f, 0 }, { 6.0f, 0 } };
        ASSERT_EQ(openEditor(), 1);
        for (const Case& c : cases) {
            effect().setParameter(CPlugWindow::kActivePageParameter, c.value); // as a host does
            idle(2);
            EXPECT_EQ(window()->getCurrentPage(), c.page) << c.value;
        }
        EXPECT_EQ(window()->getFadeCount(), 0);
    }

    TEST_F(CPlugWindowTest, OpensOnTheStoredPageAndReopensOnIt)
    {
        effect().setParameter(CPlugWindow::kActivePageParameter, 4.0f);
        ASSERT_EQ(openEditor(), 1);
        EXPECT_EQ(window()->getCurrentPage(), 2);
        EXPECT_EQ(window()->getFadeCount(), 0);
        const auto [x, y] = centreOf(window()->getPageButton(3));
        click(x, y);
        closeEditor();
        EXPECT_EQ(window(), nullptr);
        ASSERT_EQ(openEditor(), 1);
        EXPECT_EQ(window()->getCurrentPage(), 3);
    }

    TEST_F(CPlugWindowTest, TheHelpButtonAndF1OpenTheHelpPageOnce)
    {
        // A fake xdg-open first on PATH logs what it is asked to open.
        const std::filesystem::path dir
            = std::filesystem::temp_directory_path() / ("tavi-help-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::filesystem::path log = dir / "log";
        std::ofstream(dir / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
        std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
        const std::string savedPath = std::getenv("PATH");
        ::setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);
        auto opened = [&](std::size_t lines) {
            for (int i = 0; i < 200; ++i) {
                std::ifstream in(log);
                std::string text((std::istreambuf_iterator<char>(in)), {});
                if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
                    return text;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            return std::string("(nothing)");
        };
        const std::string page = builtBundle() + "/Contents/Resources/help/index.html";
        ASSERT_TRUE(std::filesystem::exists(page));

        ASSERT_EQ(openEditor(), 1);
        CView* help = nullptr;
        for (long i = 0; i < window()->getNbViews(); ++i) {
            auto* control = dynamic_cast<CControl*>(window()->getView(i));
            if (control && control->getTag() == CPlugWindow::kHelpTag)
                help = control;
        }
        ASSERT_NE(help, nullptr);
        const auto [x, y] = centreOf(help);
        click(x, y);
        EXPECT_EQ(opened(1), page + "\n");
        EXPECT_EQ(dispatch(effEditKeyUp, 0, CPlugWindow::kHelpKey), 1);
        EXPECT_EQ(opened(2), page + "\n" + page + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(opened(3), "(nothing)"); // once per release, never on the press

        ::setenv("PATH", savedPath.c_str(), 1);
        std::filesystem::remove_all(dir);
    }

    int openFiles()
    {
        int count = 0;
        for ([[maybe_unused]] const auto& entry :
            std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }

    TEST_F(CPlugWindowTest, OpenCloseAndReopenAHundredTimes)
    {
        ASSERT_EQ(openEditor(), 1);
        closeEditor();
        const int files = openFiles();
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(hostWindow())), 1);
            dispatch(effEditIdle);
            ASSERT_TRUE(window()->isOpen());
            EXPECT_EQ(window()->getXErrorCount(), 0);
            closeEditor();
        }
        // Every Display connection of the editor was closed again (and every child window: the
        // host's window has none left).
        EXPECT_EQ(openFiles(), files);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display(), hostWindow(), &root, &parent, &children, &count));
        if (children)
            XFree(children);
        EXPECT_EQ(count, 0u);
    }

} // namespace
} // namespace tavi::test
