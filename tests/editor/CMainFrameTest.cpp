#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CLabel.h"
#include "editor/CMainFrame.h"
#include "editor/CPlugWindow.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CSlider.h"

#include <limits>
#include <string>
#include <thread>

namespace tavi::test {
namespace {

    class CMainFrameTest : public EditorFixture {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            ASSERT_EQ(openEditor(), 1);
            page = dynamic_cast<CMainFrame*>(window()->getPage(0));
            ASSERT_NE(page, nullptr);
        }
        // A slider's rectangle in window coordinates.
        CRect sliderRect(int index) const
        {
            CRect r = page->getSlider(index)->getViewSize();
            const CRect& area = window()->getPageRect();
            return r.offset(area.left, area.top);
        }
        // The handle's centre in window coordinates.
        std::pair<long, long> handleCentre(int index) const
        {
            CSlider* slider = page->getSlider(index);
            const CPoint handle = slider->handlePosition();
            const CRect r = sliderRect(index);
            return { r.left + handle.x + slider->getHandle()->getWidth() / 2,
                r.top + handle.y + slider->getHandle()->getHeight() / 2 };
        }
        std::string display(int index)
        {
            char text[256] = {};
            effect().getParameterDisplay(index, text);
            return text;
        }

        CMainFrame* page = nullptr;
    };

    TEST_F(CMainFrameTest, SlidersShowTheEffectsValuesAndLabelsItsTexts)
    {
        for (int i = 0; i < CMainFrame::kSliderCount; ++i) {
            EXPECT_FLOAT_EQ(page->getSlider(i)->getValue(), effect().getParameter(i));
            EXPECT_EQ(std::string(page->getLabel(i)->getLabel()), display(i));
            const CRect slider = page->getSlider(i)->getViewSize();
            const CRect label = page->getLabel(i)->getViewSize();
            EXPECT_EQ(label,
                CRect(slider.left - 13, slider.bottom + 2, slider.right + 13, slider.bottom + 17));
        }
    }

    TEST_F(CMainFrameTest, DraggingSensitivityToTheTopReportsOneAndRelabels)
    {
        const CRect r = sliderRect(1);
        const auto [x, y] = handleCentre(1);
        drag({ x, y }, { { x, (r.top + y) / 2 }, { x, r.top - 30 } });
        const std::vector<float> reported = automationsOf(1);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), 1.0f);
        EXPECT_EQ(effect().getParameter(1), 1.0f);
        EXPECT_EQ(std::string(page->getLabel(1)->getLabel()), "-40 dB");
        // Only the dragged slider's parameter was reported.
        for (const Automation& automation : automations())
            EXPECT_EQ(automation.index, 1);

        drag(handleCentre(1), { { x, r.bottom + 30 } });
        EXPECT_EQ(automationsOf(1).back(), 0.0f);
        EXPECT_EQ(std::string(page->getLabel(1)->getLabel()), display(1));
    }

    TEST_F(CMainFrameTest, HostAutomationMovesTheHandleButKeepsTheLabel)
    {
        const std::string label = page->getLabel(0)->getLabel();
        const auto before = handleCentre(0);
        const unsigned handleLook = pixel(before.first, before.second);
        // As a host automating from its audio thread.
        std::thread([this] { effect().setParameter(0, 0.1f); }).join();
        idle(3);
        EXPECT_FLOAT_EQ(page->getSlider(0)->getValue(), 0.1f);
        const auto after = handleCentre(0);
        EXPECT_GT(after.second, before.second + 20); // style 64: the minimum at the bottom
        EXPECT_EQ(pixel(after.first, after.second), handleLook);
        EXPECT_NE(pixel(before.first, before.second), handleLook);
        EXPECT_EQ(std::string(page->getLabel(0)->getLabel()), label);
        EXPECT_TRUE(automations().empty());
    }

    TEST_F(CMainFrameTest, OutOfRangeValuesDrawClamped)
    {
        struct Case {
            float value;
            float shown;
        };
        const Case cases[]
            = { { 7.0f, 1.0f }, { -3.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                  { std::numeric_limits<float>::infinity(), 1.0f } };
        for (const Case& c : cases) {
            page->setParameter(2, c.value);
            EXPECT_EQ(page->getSlider(2)->getValue(), c.shown) << c.value;
        }
        idle(2);
        page->setParameter(3, 0.5f); // not a main page parameter: nothing changes
        page->setParameter(-1, 0.5f);
        EXPECT_TRUE(automations().empty());
    }

} // namespace
} // namespace tavi::test
