// The editor at a scale factor: the size the host or the desktop asks for, sharp lines at 2x,
// clicks that hit their controls at every scale, and a host window resized by the user.

#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "core/StateChunk.h"
#include "core/VendorRequests.h"
#include "editor/CEqualizer.h"
#include "editor/CEqualizerFrame.h"
#include "editor/CMainFrame.h"
#include "editor/CPlugWindow.h"
#include "editor/guiEditor.h"
#include "toolkit/COnOffButton.h"
#include "toolkit/CSlider.h"
#include "toolkit/Palette.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tavi::test {
namespace {

    constexpr long kBaseWidth = 400;
    constexpr long kBaseHeight = 312;
    // The level display's place (units) and its frame one unit around it.
    constexpr long kLevelLeft = 269;
    constexpr long kLevelTop = 48;

    constexpr unsigned rgb(const CColor& c)
    {
        return static_cast<unsigned>(c.red) << 16 | static_cast<unsigned>(c.green) << 8 | c.blue;
    }

    class EditorScaleTest : public EditorFixture {
    protected:
        void SetUp() override
        {
            // The desktop's scale comes from the X server of the test alone.
            ::unsetenv("GDK_SCALE");
            EditorFixture::SetUp();
        }
        // What effEditGetRect answers now.
        std::pair<int, int> editorRect()
        {
            ERect* rect = nullptr;
            if (dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect)
                return { 0, 0 };
            return { rect->right - rect->left, rect->bottom - rect->top };
        }
        // The host says its content scale, makes its window as large as the editor asks and
        // opens it.
        void openAt(float scale)
        {
            ASSERT_EQ(dispatch(effVendorSpecific, kVendorContentScale, 0, nullptr, scale), 1);
            const auto [w, h] = editorRect();
            XResizeWindow(
                display(), hostWindow(), static_cast<unsigned>(w), static_cast<unsigned>(h));
            XSync(display(), False);
            ASSERT_EQ(openEditor(), 1);
        }
        // Window pixels of the centre of a view given in window units.
        std::pair<long, long> centreAt(const CView* view, double scale)
        {
            CRect r = view->getViewSize();
            const CPoint corner = view->localToFrameOffset();
            r.moveTo(corner.x, corner.y);
            return { std::lround((r.left + r.right) / 2.0 * scale),
                std::lround((r.top + r.bottom) / 2.0 * scale) };
        }
    };

    TEST_F(EditorScaleTest, TheHostsScaleSetsTheWindowsSize)
    {
        const struct {
            float scale;
            int width;
            int height;
        } cases[] = { { 1.0f, 400, 312 }, { 1.25f, 500, 390 }, { 1.5f, 600, 468 },
            { 2.0f, 800, 624 }, { 3.0f, 1200, 936 }, { 9.0f, 1600, 1248 } };
        for (const auto& c : cases) {
            ASSERT_EQ(dispatch(effVendorSpecific, kVendorContentScale, 0, nullptr, c.scale), 1);
            EXPECT_EQ(editorRect(), std::make_pair(c.width, c.height)) << c.scale;
        }
        // Not a scale: refused, the last one stays.
        EXPECT_EQ(dispatch(effVendorSpecific, kVendorContentScale, 0, nullptr, -1.0f), 0);
        EXPECT_EQ(editorRect(), std::make_pair(1600, 1248));
    }

    TEST_F(EditorScaleTest, ANewScaleFromTheHostRemakesTheOpenWindowAndAsksForItsSize)
    {
        ASSERT_EQ(openEditor(), 1);
        ASSERT_EQ(window()->getScale(), 1.0);
        ASSERT_EQ(dispatch(effVendorSpecific, kVendorContentScale, 0, nullptr, 2.0f), 1);
        ASSERT_TRUE(idleUntil([&] { return window() && window()->getScale() == 2.0; }));
        const std::vector<std::pair<int, int>> asked = { { 800, 624 } };
        EXPECT_EQ(sizeRequests(), asked);
        EXPECT_EQ(editorWindowSize(), std::make_pair(800, 624));
        EXPECT_EQ(effect().getEditorScale(), 0.0f); // the host's scale is not the user's choice
    }

    TEST_F(EditorScaleTest, AtTwiceTheSizeTheWindowIs800By624AndItsLinesAreSharp)
    {
        openAt(2.0f);
        EXPECT_EQ(editorWindowSize(), std::make_pair(800, 624));
        EXPECT_EQ(window()->getScale(), 2.0);
        // The views keep their places in units.
        EXPECT_EQ(window()->getViewSize(), CRect(0, 0, kBaseWidth, kBaseHeight));

        // Across the level display's left edge: the one-unit dark frame of the background
        // image is two whole pixels, and no pixel is a blend of its neighbours (as a 1x
        // picture scaled up with a smoothing filter would have).
        const long y = 2 * (kLevelTop + 60);
        const long frame = 2 * (kLevelLeft - 1);
        EXPECT_EQ(pixel(frame, y), rgb(Palette::kGroove));
        EXPECT_EQ(pixel(frame + 1, y), rgb(Palette::kGroove));
        EXPECT_EQ(pixel(frame + 2, y), rgb(Palette::kLevelQuiet));
        EXPECT_NE(pixel(frame - 1, y), rgb(Palette::kGroove));
        for (long x = frame - 12; x < frame + 12; ++x)
            EXPECT_TRUE(pixel(x, y) == pixel(x - 1, y) || pixel(x, y) == pixel(x + 1, y))
                << "pixel " << x << " is a blend of its neighbours";
        // The light line under the header, one unit high at row 37, right of the buttons:
        // two whole pixel rows, between the header and the body.
        const long x = 2 * 395;
        EXPECT_EQ(pixel(x, 2 * 37), rgb(Palette::kHeaderLine));
        EXPECT_EQ(pixel(x, 2 * 37 + 1), rgb(Palette::kHeaderLine));
        EXPECT_NE(pixel(x, 2 * 37 - 1), rgb(Palette::kHeaderLine));
        EXPECT_NE(pixel(x, 2 * 37 + 2), rgb(Palette::kHeaderLine));
    }

    TEST_F(EditorScaleTest, ClicksHitTheirControlsAtEveryScale)
    {
        for (const float scale : { 1.25f, 2.0f, 3.0f }) {
            effect().setParameter(2, 0.9f); // the velocity high, for the click to move it
            openAt(scale);
            for (const long page : { 2L, 1L, 3L, 0L }) {
                const auto [x, y] = centreAt(window()->getPageButton(page), scale);
                click(x, y);
                EXPECT_EQ(window()->getCurrentPage(), page) << "at " << scale;
            }
            // A click low on the main page's velocity track moves its slider down there.
            auto* main = dynamic_cast<CMainFrame*>(window()->getPage(0));
            ASSERT_NE(main, nullptr);
            CSlider* velocity = main->getSlider(2);
            const CPoint corner = velocity->localToFrameOffset();
            clearAutomations();
            click(std::lround((corner.x + velocity->getWidth() / 2.0) * scale),
                std::lround((corner.y + velocity->getHeight() - 20) * scale));
            EXPECT_LT(velocity->getValue(), 0.2f) << "at " << scale;
            EXPECT_FALSE(automationsOf(2).empty()) << "at " << scale;
            closeEditor();
        }
    }

    TEST_F(EditorScaleTest, AtTwiceTheSizeADragDrawsTheEqualizersCurve)
    {
        effect().setParameter(CPlugWindow::kActivePageParameter, 3.0f); // the equalizer page
        openAt(2.0f);
        auto* page = dynamic_cast<CEqualizerFrame*>(window()->getPage(1));
        ASSERT_NE(page, nullptr);
        CEqualizer* equalizer = page->getEqualizer();
        page->setAllTo(0.0f);
        idle(3);
        const CPoint corner = equalizer->localToFrameOffset();
        const long pitch = equalizer->barWidth() + 1;
        // Window pixels of the point `height` units above the bottom of channel c's bars.
        const auto at = [&](int channel, long height) {
            return std::make_pair(2 * (corner.x + channel * pitch + 1),
                2 * (corner.y + equalizer->getViewSize().height() - 2 - height));
        };
        drag(at(10, 50), { at(20, 150) });
        EXPECT_EQ(equalizer->getHeight(10), 50);
        EXPECT_EQ(equalizer->getHeight(20), 150);
        for (int c = 11; c < 20; ++c) {
            EXPECT_GT(equalizer->getHeight(c), equalizer->getHeight(c - 1)) << c;
        }
        EXPECT_EQ(equalizer->getHeight(9), 0);
        EXPECT_EQ(equalizer->getHeight(21), 0);
    }

    TEST_F(EditorScaleTest, TheHostResizingItsWindowScalesTheEditorAndItsLayout)
    {
        ASSERT_EQ(openEditor(), 1);
        ASSERT_EQ(window()->getScale(), 1.0);
        // The user drags the host window's edge: twice as large.
        XResizeWindow(display(), hostWindow(), 800, 624);
        XSync(display(), False);
        ASSERT_TRUE(idleUntil([&] { return window() && window()->getScale() == 2.0; }));
        idle(5);
        EXPECT_EQ(editorWindowSize(), std::make_pair(800, 624));
        EXPECT_EQ(editorRect(), std::make_pair(800, 624));
        // The layout follows: the page buttons lie at twice their places.
        const auto [x, y] = centreAt(window()->getPageButton(1), 2.0);
        click(x, y);
        EXPECT_EQ(window()->getCurrentPage(), 1);
        // A little more room, as a host leaves around the editor: nothing changes.
        XResizeWindow(display(), hostWindow(), 830, 640);
        XSync(display(), False);
        // Not in the window's proportions: the largest quarter step that fits, and the host
        // hears it.
        XResizeWindow(display(), hostWindow(), 620, 600);
        XSync(display(), False);
        ASSERT_TRUE(idleUntil([&] { return window() && window()->getScale() == 1.5; }));
        idle(5);
        EXPECT_EQ(editorWindowSize(), std::make_pair(600, 468));
        ASSERT_FALSE(sizeRequests().empty());
        const std::vector<std::pair<int, int>> expected = { { 800, 624 }, { 600, 468 } };
        EXPECT_EQ(sizeRequests(), expected);
        // Ctrl and + take the next larger step.
        EXPECT_EQ(xdotool({ "mousemove", "100", "100", "key", "ctrl+plus" }), 0);
        ASSERT_TRUE(idleUntil([&] { return window() && window()->getScale() == 1.75; }));

        // The size chosen is in the state: a session saved now reopens at it.
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        const std::optional<StateChunk> state
            = readStateChunk(data, static_cast<std::size_t>(size));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->editorScale, 1.75f);
        closeEditor();
        EXPECT_EQ(editorRect(), std::make_pair(700, 546));
    }

    TEST_F(EditorScaleTest, TheDesktopsDpiSetsTheScaleWhenTheHostSaysNone)
    {
        EXPECT_EQ(editorRect(), std::make_pair(400, 312));
        const std::string resources = "Xft.dpi:\t192\n";
        XChangeProperty(display(), DefaultRootWindow(display()), XA_RESOURCE_MANAGER, XA_STRING, 8,
            PropModeReplace, reinterpret_cast<const unsigned char*>(resources.c_str()),
            static_cast<int>(resources.size()));
        XSync(display(), False);
        EXPECT_EQ(editorRect(), std::make_pair(800, 624));
        // The host's word comes first.
        ASSERT_EQ(dispatch(effVendorSpecific, kVendorContentScale, 0, nullptr, 1.5f), 1);
        EXPECT_EQ(editorRect(), std::make_pair(600, 468));
    }

} // namespace
} // namespace tavi::test
