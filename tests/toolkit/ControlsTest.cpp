// The controls driven with synthetic pointer, wheel and key events through a frame without a
// window: the same event path that X events take.

#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CKickButton.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/COnOffButton.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CPopupMenu.h"
#include "toolkit/CSlider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace tavi::test;
using ::testing::ElementsAre;
using ::testing::FloatNear;

class Controls : public ::testing::Test {
protected:
    Controls()
        : frame(new CFrame(CRect(0, 0, 300, 400), nullptr, nullptr))
    { }
    ~Controls() override { frame->forget(); }

    // Blank bitmap of a size, handed to a control (which takes its own reference).
    CBitmap* blank(long w, long h)
    {
        bitmaps.push_back(new CBitmap(*frame, w, h));
        return bitmaps.back();
    }
    void play(std::initializer_list<CInputEvent> events)
    {
        for (const CInputEvent& event : events)
            frame->postEvent(event);
        frame->idle();
    }
    void TearDown() override
    {
        for (CBitmap* bitmap : bitmaps)
            bitmap->forget();
    }

    CFrame* frame;
    RecordingListener listener;
    std::vector<CBitmap*> bitmaps;
};

// Remembers where it last heard the pointer, in its parent's coordinates.
class PointerWatcher : public CView {
public:
    explicit PointerWatcher(const CRect& size)
        : CView(size)
    { }
    void onMouseMoved(const CPoint& where) override { heard.push_back(where); }
    std::vector<CPoint> heard;
};

TEST_F(Controls, HoveringReachesEveryViewInItsParentsCoordinates)
{
    // One view at the top level, one inside a container at (100, 200).
    auto* top = new PointerWatcher(CRect(10, 10, 50, 30));
    auto* box = new CViewContainer(CRect(100, 200, 200, 300), frame);
    auto* inner = new PointerWatcher(CRect(5, 5, 20, 20));
    box->addView(inner);
    inner->forget(); // the container holds it now
    frame->addView(top);
    frame->addView(box);
    play({ mouseMove(110, 210, 0), mouseMove(20, 20, 0) });
    // Inside or not, every view hears it, so that it can tell when the pointer left.
    ASSERT_EQ(top->heard.size(), 2u);
    ASSERT_EQ(inner->heard.size(), 2u);
    EXPECT_EQ(top->heard[0], CPoint(110, 210));
    EXPECT_EQ(inner->heard[0], CPoint(10, 10));
    EXPECT_EQ(inner->heard[1], CPoint(-80, -180));

    // A drag is the pressed view's business, not a hover.
    play({ mouseMove(30, 20, kLButton) });
    EXPECT_EQ(top->heard.size(), 2u);
}

TEST_F(Controls, OnOffButtonFlipsOnEveryClick)
{
    auto* button = new COnOffButton(CRect(10, 10, 50, 30), &listener, 7, blank(40, 40));
    frame->addView(button);
    play({ mouseDown(20, 20), mouseUp(20, 20) });
    play({ mouseDown(20, 20), mouseUp(20, 20) });
    EXPECT_THAT(listener.values(), ElementsAre(1.0f, 0.0f));
    EXPECT_EQ(listener.calls[0].tag, 7);
    play({ mouseDown(60, 20), mouseUp(60, 20) }); // outside: nothing
    play({ mouseDown(20, 20, kRButton), mouseUp(20, 20) }); // right button: nothing
    EXPECT_EQ(listener.calls.size(), 2u);
}

TEST_F(Controls, KickButtonClickReportsPressThenRelease)
{
    auto* button = new CKickButton(CRect(10, 10, 50, 30), &listener, 4, 20, blank(40, 40));
    frame->addView(button);
    play({ mouseDown(20, 20), mouseMove(21, 21), mouseUp(21, 21) });
    EXPECT_THAT(listener.values(), ElementsAre(1.0f, 0.0f));
    EXPECT_EQ(button->getValue(), 0.0f);
}

TEST_F(Controls, KickButtonDraggedOutAndReleasedOutside)
{
    auto* button = new CKickButton(CRect(10, 10, 50, 30), &listener, 4, 20, blank(40, 40));
    frame->addView(button);
    play({ mouseDown(20, 20), mouseMove(80, 80), mouseUp(80, 80) });
    EXPECT_THAT(listener.values(), ElementsAre(1.0f, 0.0f, 0.0f));
}

TEST_F(Controls, KickButtonWithAModifierFlipsWithoutTracking)
{
    auto* button = new CKickButton(CRect(10, 10, 50, 30), &listener, 4, 20, blank(40, 40));
    frame->addView(button);
    play({ mouseDown(20, 20, kLButton | kShift), mouseMove(80, 80), mouseUp(80, 80) });
    EXPECT_THAT(listener.values(), ElementsAre(1.0f, 0.0f));
}

// The main page's slider: 34 x 196 at (10, 10), handle 32 x 18 travelling from y 16 to
// y 186 (so its centre goes from 25 to 195), minimum at the bottom.
class VerticalSlider : public Controls {
protected:
    VerticalSlider()
    {
        slider = new CVerticalSlider(CRect(10, 10, 44, 206), &listener, 1, 16, 186, blank(32, 18),
            blank(34, 196), CPoint(0, 0), kBottom);
        slider->setOffsetHandle(CPoint(1, 0));
        frame->addView(slider);
    }
    CSlider* slider;
};

TEST_F(VerticalSlider, DraggedToTopGivesOneAndToBottomZero)
{
    play({ mouseDown(27, 110), mouseMove(27, 25), mouseMove(27, -40), mouseMove(27, 195),
        mouseMove(27, 400), mouseUp(27, 400) });
    ASSERT_GE(listener.calls.size(), 3u);
    EXPECT_THAT(listener.values()[0], FloatNear(0.5f, 0.01f)); // the centre: free click
    EXPECT_EQ(listener.values()[1], 1.0f);
    EXPECT_EQ(slider->getValue(), 0.0f);
    // Beyond the ends the value stays in range, and the listener hears each change once.
    EXPECT_THAT(listener.values(), ElementsAre(FloatNear(0.5f, 0.01f), 1.0f, 0.0f));
}

TEST_F(VerticalSlider, ShiftMovesATenthAsFast)
{
    play({ mouseDown(27, 110), mouseMove(27, 110, kLButton | kShift),
        mouseMove(27, 93, kLButton | kShift), mouseUp(27, 93) });
    const float start = listener.values().front();
    // 17 pixels are a tenth of the 170-pixel travel: 0.1 normally, 0.01 with Shift.
    EXPECT_NEAR(slider->getValue() - start, 0.01f, 0.001f);

    listener.calls.clear();
    play({ mouseDown(27, 110), mouseMove(27, 93), mouseUp(27, 93) });
    EXPECT_NEAR(slider->getValue() - listener.values().front(), 0.1f, 0.001f);
}

TEST_F(VerticalSlider, CtrlClickRestoresTheDefault)
{
    slider->setValue(0.9f);
    play({ mouseDown(27, 50, kLButton | kApple), mouseUp(27, 50) });
    EXPECT_EQ(slider->getValue(), 0.5f);
    EXPECT_THAT(listener.values(), ElementsAre(0.5f));
}

TEST_F(VerticalSlider, WheelAndArrowKeysStepAndStayInRange)
{
    slider->setValue(0.5f);
    play({ wheel(27, 100, 1.0f) });
    EXPECT_NEAR(slider->getValue(), 0.6f, 1e-6);
    play({ wheel(27, 100, 1.0f, kShift) });
    EXPECT_NEAR(slider->getValue(), 0.61f, 1e-6);
    play({ wheel(27, 100, 10.0f) });
    EXPECT_EQ(slider->getValue(), 1.0f);
    const std::size_t calls = listener.calls.size();
    play({ wheel(27, 100, 1.0f) }); // already at the top: no change, no call
    EXPECT_EQ(listener.calls.size(), calls);

    frame->setEditView(slider);
    play({ keyDown(14), keyDown(14, 1) }); // down, then down with Shift
    EXPECT_NEAR(slider->getValue(), 0.89f, 1e-6);
    play({ keyDown(12) });
    EXPECT_NEAR(slider->getValue(), 0.99f, 1e-6);
}

TEST_F(Controls, HorizontalSliderGrowsToTheRight)
{
    auto* slider = new CHorizontalSlider(CRect(22, 216, 253, 242), &listener, 87, 30, 237,
        blank(16, 26), blank(231, 26), CPoint(0, 0), kLeft);
    frame->addView(slider);
    play({ mouseDown(38, 229), mouseMove(0, 229), mouseUp(0, 229) });
    EXPECT_EQ(slider->getValue(), 0.0f);
    play({ mouseDown(245, 229), mouseUp(245, 229) });
    EXPECT_EQ(slider->getValue(), 1.0f);
    EXPECT_EQ(slider->handlePosition().x, 215);
}

class OptionMenu : public Controls {
protected:
    OptionMenu()
    {
        menu = new COptionMenu(
            CRect(34, 98, 253, 115), &listener, 88, nullptr, nullptr, kCheckStyle | k3DIn);
        for (const char* entry : { "one", "two", "three" })
            menu->addEntry(entry);
        frame->addView(menu);
    }
    // The centre of entry i of the menu that opens under the control.
    CPoint entry(long i) { return CPoint(60, 115 + 1 + i * CPopupMenu::kEntryHeight + 9); }
    COptionMenu* menu;
};

TEST_F(OptionMenu, ChoosingAnEntrySetsTheValueAndTellsTheListener)
{
    const CPoint third = entry(2);
    play({ mouseDown(60, 105), mouseUp(60, 105), mouseDown(third.x, third.y),
        mouseUp(third.x, third.y) });
    EXPECT_EQ(menu->getValue(), 2.0f);
    EXPECT_EQ(menu->getCurrent(), 2);
    EXPECT_TRUE(menu->isCheckEntry(2));
    EXPECT_FALSE(menu->isCheckEntry(0));
    EXPECT_THAT(listener.values(), ElementsAre(2.0f));
}

TEST_F(OptionMenu, DismissingChangesNothing)
{
    play({ mouseDown(60, 105), mouseUp(60, 105), mouseDown(5, 5), mouseUp(5, 5) });
    CInputEvent escape = keyDown(6);
    play({ mouseDown(60, 105), mouseUp(60, 105), escape });
    EXPECT_EQ(menu->getValue(), 0.0f);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(frame->getEditView(), nullptr);
}

TEST_F(OptionMenu, ValuesOutsideTheListAreIgnored)
{
    menu->setValue(1.0f);
    for (float value : { 5.0f, 3.0f, -1.0f, 0.0f / 0.0f })
        menu->setValue(value);
    EXPECT_EQ(menu->getCurrent(), 1);
    EXPECT_EQ(menu->getValue(), 1.0f);
}

TEST(COptionMenu, EntriesWithPrefixNumbersAndLimits)
{
    COptionMenu* menu = new COptionMenu(CRect(0, 0, 10, 10), nullptr, 0);
    menu->setPrefixNumbers(3);
    menu->addEntry("first");
    menu->addEntry("second");
    char text[256];
    ASSERT_TRUE(menu->getEntry(1, text));
    EXPECT_STREQ(text, "02 second");
    EXPECT_EQ(menu->getIndex("01 first"), 0);
    EXPECT_FALSE(menu->getEntry(2, text));
    menu->setPrefixNumbers(0);
    menu->removeAllEntry();
    for (int i = 0; i < COptionMenu::kMaxEntries; ++i)
        ASSERT_TRUE(menu->addEntry(std::string(300, 'x').c_str()));
    EXPECT_FALSE(menu->addEntry("one too many"));
    ASSERT_TRUE(menu->getEntry(0, text));
    EXPECT_EQ(std::string(text).size(), 255u);
    menu->forget();
}

TEST(CParamDisplay, StyleNoDrawDrawsNothingAndTheShadowIsOffsetByOne)
{
    COffscreenContext context(nullptr, 40, 20, kBlueCColor);
    CParamDisplay* hidden = new CParamDisplay(CRect(0, 0, 40, 20), nullptr, kNoDrawStyle);
    hidden->draw(&context);
    for (long x = 0; x < 40; ++x)
        ASSERT_EQ(context.getPoint(CPoint(x, 10)), kBlueCColor);
    hidden->forget();

    CParamDisplay* shown = new CParamDisplay(CRect(0, 0, 40, 20), nullptr, kShadowText);
    shown->setValue(0.25f);
    shown->draw(&context);
    EXPECT_EQ(context.getPoint(CPoint(0, 0)), kBlackCColor); // framed in its frame colour
    bool red = false;
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 40; ++x)
            red = red || context.getPoint(CPoint(x, y)) == kRedCColor;
    EXPECT_TRUE(red); // the red shadow of "0.25"
    EXPECT_FALSE(shown->isDirty());
    shown->forget();
}

TEST_F(Controls, ContainersDrawInOrderAndRouteClicksToTheLastAdded)
{
    auto* container = new CViewContainer(CRect(100, 100, 200, 200), frame);
    container->setBackgroundColor(kGreenCColor);
    RecordingListener other;
    auto* under = new COnOffButton(CRect(10, 10, 50, 50), &other, 1, blank(40, 80));
    auto* over = new COnOffButton(CRect(30, 30, 70, 70), &listener, 2, blank(40, 80));
    container->addView(under);
    container->addView(over);
    under->forget();
    over->forget();
    frame->addView(container);
    frame->draw();
    EXPECT_EQ(pixelAt(frame->getBackBuffer(), 190, 190), kGreenCColor);
    play({ mouseDown(140, 140), mouseUp(140, 140) }); // (40, 40) in the container: both
    EXPECT_EQ(listener.calls.size(), 1u);
    EXPECT_TRUE(other.calls.empty());
    play({ mouseDown(115, 115), mouseUp(115, 115) });
    EXPECT_EQ(other.calls.size(), 1u);
    // The container holds the only reference left: removing the view releases it.
    EXPECT_EQ(under->getNbReference(), 1);
    container->removeView(under, false);
    EXPECT_EQ(container->getNbViews(), 1);
}

} // namespace
