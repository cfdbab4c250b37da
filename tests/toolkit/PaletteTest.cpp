// The palette's pairs of colours that must read on a laptop screen in daylight: text at the
// WCAG contrast for normal text (4.5 : 1), marks and levels at the level for graphics (3 : 1).

#include "toolkit/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

double relativeLuminance(const CColor& c)
{
    auto linear = [](unsigned char v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrast(const CColor& a, const CColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Palette, ContrastOfTextAndMarksOnTheirGrounds)
{
    using namespace Palette;
    struct Case {
        const char* what;
        CColor ink;
        CColor ground;
        double least;
    };
    constexpr double kForText = 4.5;
    constexpr double kForGraphics = 3.0;
    const Case cases[] = {
        { "labels on a page", kInk, kPage, kForText },
        { "captions on a page", kInkSoft, kPage, kForText },
        { "captions in a group", kInkSoft, kPanel, kForText },
        { "links", kLink, kPage, kForText },
        { "values in a field", kInk, kField, kForText },
        { "menus and dialogs", kText, kMenuBack, kForText },
        { "header buttons", kHeaderText, kHeaderBottom, kForText },
        { "the help button", kHeaderOrange, kHeaderBottom, kForText },
        { "the level display's note names", kLevelLabel, kLevelQuiet, kForText },
        { "the equalizer's read-out", kReadoutText, kReadoutBack, kForText },
        { "the loudest level", kLevelLoud, kLevelQuiet, kForGraphics },
        { "a note heard", kSounding, kLevelQuiet, kForGraphics },
        { "a note sent", kSent, kLevelQuiet, kForGraphics },
        { "the equalizer's curve", kBarTop, kFieldBottom, kForGraphics },
        { "the equalizer's bars", kBar, kFieldTop, kForGraphics },
    };
    for (const Case& c : cases)
        EXPECT_GE(contrast(c.ink, c.ground), c.least) << c.what;
}

TEST(Palette, ContrastFollowsTheWcagFormula)
{
    EXPECT_NEAR(contrast(kBlackCColor, kWhiteCColor), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Palette::kInk, Palette::kInk), 1.0, 1e-9);
    EXPECT_NEAR(contrast(CColor { 118, 118, 118, 0 }, kWhiteCColor), 4.54, 0.01);
}

} // namespace
