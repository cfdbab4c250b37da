#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CEqualizer.h"
#include "editor/CEqualizerFrame.h"
#include "editor/CPlugWindow.h"
#include "toolkit/CKickButton.h"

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
        static constexpr unsigned kYellow = 0xFFFF00;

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
        page->setAllTo(0.0f);
        idle(3);
        clearAutomations();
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

        // On screen: the bars' tops where they were drawn.
        idle(3);
        for (int c : { 10, 15, 20 }) {
            const int h = equalizer->getHeight(c);
            const auto inside = at(c, h / 2);
            const auto above = at(c, h + 3);
            EXPECT_EQ(pixel(inside.first, inside.second), kYellow) << "channel " << c;
            EXPECT_NE(pixel(above.first, above.second), kYellow) << "channel " << c;
        }
    }

    TEST_F(CEqualizerFrameTest, DraggingAboveTheControlGivesFullHeight)
    {
        page->setAllTo(0.0f);
        idle(3);
        clearAutomations();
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
