#include "toolkit/DesktopScale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kReferenceDpi = 96.0;

// The number a resource text holds, or 0.
double dpiResource(const char* text)
{
    if (!text || !*text)
        return 0.0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(text);
    if (!database)
        return 0.0;
    char* type = nullptr;
    XrmValue value {};
    double dpi = 0.0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
        dpi = std::strtod(value.addr, nullptr);
    XrmDestroyDatabase(database);
    return std::isfinite(dpi) && dpi > 0 ? dpi : 0.0;
}

// The whole factor GDK_SCALE holds, or 0.
long gdkFactor(const char* text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long factor = std::strtol(text, &end, 10);
    return end && *end == '\0' && factor >= 1 ? factor : 0;
}

} // namespace

double roundedScale(double scale)
{
    if (!std::isfinite(scale))
        return 1.0;
    return std::clamp(std::round(scale * 4.0) / 4.0, 1.0, 4.0);
}

double desktopScaleFrom(const char* gdkScale, const char* xResources)
{
    if (const long factor = gdkFactor(gdkScale))
        return roundedScale(static_cast<double>(factor));
    const double dpi = dpiResource(xResources);
    return dpi > 0 ? roundedScale(dpi / kReferenceDpi) : 1.0;
}

double desktopScale()
{
    const char* gdkScale = std::getenv("GDK_SCALE");
    if (gdkFactor(gdkScale) > 0)
        return desktopScaleFrom(gdkScale, nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1.0;
    const double scale = desktopScaleFrom(nullptr, XResourceManagerString(display));
    XCloseDisplay(display);
    return scale;
}
