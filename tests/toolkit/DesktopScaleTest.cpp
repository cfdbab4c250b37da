// The desktop's scale: GDK_SCALE first, then Xft.dpi among the X resources, else 1.

#include "toolkit/DesktopScale.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopScale, FromTheEnvironmentOrTheResources)
{
    const struct {
        const char* gdkScale;
        const char* resources;
        double scale;
    } cases[] = {
        { nullptr, nullptr, 1.0 }, { "", "", 1.0 }, { nullptr, "Xft.dpi:\t96\n", 1.0 },
        { nullptr, "Xft.dpi:\t120\n", 1.25 }, { nullptr, "Xft.dpi:\t144\n", 1.5 },
        { nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0 },
        { nullptr, "Xft.dpi: 288\n", 3.0 },
        { nullptr, "Xft.dpi:\t100\n", 1.0 }, // rounded to a quarter
        { nullptr, "Xft.dpi:\t72\n", 1.0 }, // never below 1
        { nullptr, "Xft.dpi:\t960\n", 4.0 }, // nor above 4
        { nullptr, "Xft.dpi:\tlarge\n", 1.0 }, { nullptr, "Xcursor.size:\t48\n", 1.0 },
        { "2", nullptr, 2.0 }, { "2", "Xft.dpi:\t144\n", 2.0 }, // the environment first
        { "x", "Xft.dpi:\t144\n", 1.5 }, // not a factor: the resources
        { "0", "Xft.dpi:\t192\n", 2.0 }, { "1.5", nullptr, 1.0 }, // GTK takes whole factors only
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopScaleFrom(c.gdkScale, c.resources), c.scale)
            << (c.gdkScale ? c.gdkScale : "-") << " / " << (c.resources ? c.resources : "-");
}

} // namespace
