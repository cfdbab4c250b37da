#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CEqualizer.h"
#include "editor/CEqualizerFrame.h"
#include "editor/CPlugWindow.h"
#include "toolkit/CKickButton.h"
#include "toolkit/Palette.h"

#include <cmath>
#include <limits>

namespace tavi::test {
namespace {

    class CEqualizerFrameTest : public EditorFixture {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            effect().setParameter(CPlugWindow::kActivePageParameter, 3.0f);
            ASSERT_EQ(openEditor(), 1);
            page = dynamic_cast<CEqualizerFrame*>(window()->getPage(1));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(window()->getCurrentPage(), 1);
            equalizer = page->getEqualizer();
            area = equalizer->getViewSize();
            area.offset(window()->getPageRect().left, window()->getPageRect().top);
        }
        int pitch() const { return equalizer->barWidth() + 1; }
        // Window coordinates of the point at height h above the bottom of channel c's bar area.
        std::pair<long, long> at(int channel, int height) const
        {
            return { area.left + channel * pitch() + 1, area.top + area.height() - 2 - height };
        }
        static constexpr unsigned rgb(const CColor& c)
        {
            return static_cast<unsigned>(c.red) << 16 | static_cast<unsigned>(c.green) << 8
                | c.blue;
        }
        // A bar's body on screen: the white or black key's colour, or lit under the pointer.
        static bool isBarBody(unsigned colour)
        {
            return colour == rgb(Palette::kBar) || colour == rgb(Palette::kBarBlackKey)
                || colour == rgb(Palette::kBarHover);
        }
        // Sets every channel to 0 and forgets the automations that sent.
        void clearBars()
        {
            page->setAllTo(0.0f);
            idle(3);
            clearAutomations();
        }

        CEqualizerFrame* page = nullptr;
        CEqualizer* equalizer = nullptr;
        CRect area;
    };

    TEST_F(CEqualizerFrameTest, LayoutOfTheBars)
    {
        EXPECT_EQ(equalizer->getViewSize().left, 7);
        EXPECT_EQ(equalizer->getViewSize().top, 10);
        EXPECT_EQ(equalizer->getViewSize().right, 260);
        EXPECT_EQ(equalizer->barWidth(), 2); // 253 pixels: 84 channels of 3
        // The effect starts with every channel at 1.0: full bars.
        for (int c = 0; c < CEqualizer::kChannels; ++c)
            EXPECT_EQ(equalizer->getHeight(c), equalizer->maxHeight());
    }

    TEST_F(CEqualizerFrameTest, AFastDragSetsTheBarsInBetween)
    {
        clearBars();
        const int low = 50;
        const int high = 150;
        drag(at(10, low), { at(20, high) });

        EXPECT_EQ(equalizer->getHeight(10), low);
        EXPECT_EQ(equalizer->getHeight(20), high);
        for (int c = 11; c < 20; ++c) {
            // Linear between the two pointer positions, taken at the bar's centre.
            const double centre = c * pitch() + equalizer->barWidth() / 2 + 1;
            const double expected
                = low + (high - low) * (centre - (10 * pitch() + 1)) / (10.0 * pitch());
            EXPECT_NEAR(equalizer->getHeight(c), expected, 1.5) << "channel " << c;
            EXPECT_FLOAT_EQ(effect().getParameter(c + 3), equalizer->valueOf(c));
        }
        EXPECT_EQ(equalizer->getHeight(9), 0);
        EXPECT_EQ(equalizer->getHeight(21), 0);
        // Every channel set was reported once: 10 and 20 from the mouse, 11 to 19 in between.
        for (int c = 10; c <= 20; ++c)
            EXPECT_EQ(automationsOf(c + 3).size(), 1u) << "channel " << c;
        EXPECT_EQ(automations().size(), 11u);

        // On screen: the bars, and their bright tops where they were drawn.
        idle(3);
        for (int c : { 10, 15, 20, 21 }) {
            const int h = equalizer->getHeight(c);
            const auto inside = at(c, h / 2);
            const auto top = at(c, h);
            const auto above = at(c, h + 3);
            if (h > 4) {
                EXPECT_TRUE(isBarBody(pixel(inside.first, inside.second))) << "channel " << c;
            }
            EXPECT_EQ(pixel(top.first, top.second), rgb(Palette::kBarTop)) << "channel " << c;
            EXPECT_FALSE(isBarBody(pixel(above.first, above.second))) << "channel " << c;
            EXPECT_NE(pixel(above.first, above.second), rgb(Palette::kBarTop)) << "channel " << c;
        }
    }

    TEST_F(CEqualizerFrameTest, ADragAlongACurveSetsEveryBarOnIt)
    {
        clearBars();
        // Up from channel 5 to 30, down to 55, up to 80: each bar passed follows the line
        // between the pointer positions around it, and goes to the effect.
        const struct {
            int channel;
            int height;
        } corners[] = { { 5, 20 }, { 30, 180 }, { 55, 40 }, { 80, 120 } };
        std::vector<std::pair<long, long>> path;
        for (std::size_t i = 1; i < std::size(corners); ++i)
            path.push_back(at(corners[i].channel, corners[i].height));
        drag(at(corners[0].channel, corners[0].height), path);

        for (std::size_t i = 0; i + 1 < std::size(corners); ++i) {
            const auto& a = corners[i];
            const auto& b = corners[i + 1];
            EXPECT_EQ(equalizer->getHeight(a.channel), a.height);
            EXPECT_EQ(equalizer->getHeight(b.channel), b.height);
            for (int c = a.channel; c <= b.channel; ++c) {
                // Between the corners: the line taken at the bar's centre.
                const double centre = c * pitch() + equalizer->barWidth() / 2 + 1;
                const double from = a.channel * pitch() + 1;
                const double to = b.channel * pitch() + 1;
                const double expected
                    = a.height + (b.height - a.height) * (centre - from) / (to - from);
                if (c != a.channel && c != b.channel) {
                    EXPECT_NEAR(equalizer->getHeight(c), expected, 1.5) << "channel " << c;
                }
                EXPECT_FLOAT_EQ(effect().getParameter(c + 3), equalizer->valueOf(c)) << c;
            }
        }
        EXPECT_EQ(equalizer->getHeight(4), 0);
        EXPECT_EQ(equalizer->getHeight(81), 0);
        EXPECT_EQ(automations().size(), 76u); // channels 5 to 80, once each

        // The tops are lit in the window: the curve shows.
        idle(3);
        for (int c : { 5, 17, 30, 42, 55, 70, 80 }) {
            const auto top = at(c, equalizer->getHeight(c));
            EXPECT_EQ(pixel(top.first, top.second), rgb(Palette::kBarTop)) << "channel " << c;
        }
    }

    TEST_F(CEqualizerFrameTest, HoveringABandShowsItsNoteAndValue)
    {
        page->setAllTo(0.5f);
        effect().setParameter(3 + 45, 0.25f); // A4 at a quarter
        idle(3);
        clearAutomations();
        struct Case {
            int channel;
            const char* readout;
        };
        const Case cases[] = { { 36, "C4 0.50" }, { 45, "A4 0.25" }, { 0, "C1 0.50" },
            { 83, "B7 0.50" }, { 37, "C#4 0.50" } };
        for (const Case& c : cases) {
            const auto point = at(c.channel, 5);
            EXPECT_EQ(
                xdotool({ "mousemove", std::to_string(point.first), std::to_string(point.second) }),
                0);
            ASSERT_TRUE(idleUntil([&] { return equalizer->highlighted() == c.channel; }))
                << c.readout;
            EXPECT_EQ(equalizer->readout(), c.readout);
            // In the window: the bar lit, and the read-out's box above it.
            idleUntil([&] { return !equalizer->isDirty(); });
            idle(2);
            const auto inside = at(c.channel, equalizer->getHeight(c.channel) / 2);
            EXPECT_EQ(pixel(inside.first, inside.second), rgb(Palette::kBarHover)) << c.readout;
            int boxPixels = 0;
            for (long y = area.top; y < area.top + 24; ++y)
                for (long x = point.first - 4; x <= point.first + 4; ++x)
                    boxPixels += pixel(x, y) == rgb(Palette::kReadoutBack);
            EXPECT_GT(boxPixels, 3) << c.readout;
        }
        EXPECT_TRUE(automations().empty()); // hovering changes nothing

        // Away from the bars, inside the window or out of it at once: no band is lit, nothing
        // is read out.
        const std::pair<long, long> away[]
            = { { area.left + 20, area.bottom + 30 }, { editorWidth() + 60, area.top + 40 } };
        for (const auto& [x, y] : away) {
            const auto bar = at(83, 5);
            EXPECT_EQ(
                xdotool({ "mousemove", std::to_string(bar.first), std::to_string(bar.second) }), 0);
            ASSERT_TRUE(idleUntil([&] { return equalizer->highlighted() == 83; }));
            EXPECT_EQ(xdotool({ "mousemove", std::to_string(x), std::to_string(y) }), 0);
            ASSERT_TRUE(idleUntil([&] { return equalizer->highlighted() == -1; })) << x;
            EXPECT_EQ(equalizer->readout(), "");
        }
    }

    TEST(CEqualizerNames, BankNotesAreNamedFromC1)
    {
        const std::pair<int, const char*> cases[] = { { 0, "C1" }, { 1, "C#1" }, { 11, "B1" },
            { 12, "C2" }, { 36, "C4" }, { 45, "A4" }, { 83, "B7" } };
        for (const auto& [channel, name] : cases)
            EXPECT_EQ(CEqualizer::noteName(channel), name) << channel;
    }

    TEST_F(CEqualizerFrameTest, DraggingAboveTheControlGivesFullHeight)
    {
        clearBars();
        const auto start = at(40, 10);
        drag(start, { { start.first, area.top - 40 } });
        EXPECT_EQ(equalizer->getHeight(40), equalizer->maxHeight());
        EXPECT_EQ(automationsOf(43).back(), 1.0f);
    }

    TEST_F(CEqualizerFrameTest, TheHalfButtonSendsEightyFourHalves)
    {
        CKickButton* half = nullptr;
        for (long i = 0; i < page->getNbViews(); ++i) {
            auto* button = dynamic_cast<CKickButton*>(page->getView(i));
            if (button && button->getTag() == CEqualizerFrame::kAllHalfTag)
                half = button;
        }
        ASSERT_NE(half, nullptr);
        CRect r = half->getViewSize();
        r.offset(window()->getPageRect().left, window()->getPageRect().top);
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const std::vector<Automation> sent = automations();
        ASSERT_EQ(sent.size(), 84u);
        for (int c = 0; c < 84; ++c) {
            EXPECT_EQ(sent[c].index, c + 3);
            EXPECT_EQ(sent[c].value, 0.5f);
            EXPECT_EQ(equalizer->getHeight(c), equalizer->maxHeight() / 2);
        }
    }

    TEST_F(CEqualizerFrameTest, HostValuesMoveTheirBarAndStayInRange)
    {
        struct Case {
            long parameter;
            float value;
            int channel;
            int height; // -1: full height
        };
        const Case cases[] = { { 50, 0.5f, 47, -2 }, { 3, 0.0f, 0, 0 }, { 86, 9.0f, 83, -1 },
            { 4, -1.0f, 1, 0 }, { 5, std::numeric_limits<float>::quiet_NaN(), 2, 0 } };
        for (const Case& c : cases) {
            effect().setParameter(c.parameter, c.value);
            idle(2);
            const int full = equalizer->maxHeight();
            const int expected = c.height == -1
                ? full
                : (c.height == -2 ? static_cast<int>(full * 0.5f) : c.height);
            EXPECT_EQ(equalizer->getHeight(c.channel), expected) << c.parameter;
        }
        EXPECT_TRUE(automations().empty());
    }

} // namespace
} // namespace tavi::test
