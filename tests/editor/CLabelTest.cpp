#include "editor/CLabel.h"
#include "editor/CBufferedControl.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/COffscreenContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tavi::test;

TEST(CLabel, SetLabelCopiesTextAndAlwaysMarksDirty)
{
    CLabel* label = new CLabel(CRect(0, 0, 60, 15), "test");
    EXPECT_STREQ(label->getLabel(), "test");
    label->setDirty(false);
    label->setLabel(nullptr);
    EXPECT_STREQ(label->getLabel(), "test");
    EXPECT_TRUE(label->isDirty());
    label->setLabel(std::string(400, 'a').c_str());
    EXPECT_EQ(std::string(label->getLabel()).size(), 255u);
    EXPECT_TRUE(label->getTransparency());
    EXPECT_EQ(label->getHoriAlign(), kCenterText);
    label->forget();
}

TEST(CLabel, DrawsOnlyItsTextAndAClickCallsTheListenerWithoutAValue)
{
    CFrame* frame = new CFrame(CRect(0, 0, 100, 40), nullptr, nullptr);
    frame->setBackgroundColor(kWhiteCColor);
    RecordingListener listener;
    CLabel* label = new CLabel(CRect(10, 10, 90, 25), "Click here", &listener, 93);
    label->setFontColor(kBlackCColor);
    frame->addView(label);
    frame->draw();
    // Transparent: the frame's white shows around and between the letters.
    EXPECT_EQ(pixelAt(frame->getBackBuffer(), 11, 11), kWhiteCColor);
    int ink = 0;
    for (long x = 10; x < 90; ++x)
        ink += pixelAt(frame->getBackBuffer(), x, 18) != kWhiteCColor;
    EXPECT_GT(ink, 5);

    frame->postEvent(mouseDown(20, 15));
    frame->postEvent(mouseUp(20, 15));
    frame->idle();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].tag, 93);
    EXPECT_EQ(label->getValue(), 0.0f);
    frame->forget();
}

TEST(CBufferedControl, MakesABlackOffscreenOfItsSizeWhenAttached)
{
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    CBufferedControl* control = new CBufferedControl(CRect(5, 5, 35, 25), nullptr, 11);
    EXPECT_EQ(control->getOffContext(), nullptr);
    frame->addView(control);
    ASSERT_NE(control->getOffContext(), nullptr);
    EXPECT_EQ(control->getOffContext()->getWidth(), 30);
    EXPECT_EQ(control->getOffContext()->getHeight(), 20);
    EXPECT_EQ(pixelAt(control->getOffContext()->getSurface(), 29, 19), kBlackCColor);
    frame->forget();
}

} // namespace
