#include "tests/toolkit/ToolkitFixture.h"

#include "toolkit/Bundle.h"

#include <cairo.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>

namespace tavi::test {

CColor pixelAt(cairo_surface_t* surface, long x, long y)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    return CColor { static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
        static_cast<unsigned char>(pixel), static_cast<unsigned char>(pixel >> 24) };
}

void PrintColor(const CColor& color, std::ostream* out)
{
    *out << "(" << int(color.red) << ", " << int(color.green) << ", " << int(color.blue) << ")";
}

void useBuiltBundle()
{
    setBundlePath(TAVI_BINARY_DIR "/TAVI.vst");
}

void RecordingListener::valueChanged(CDrawContext* /*context*/, CControl* control)
{
    calls.push_back(Call { control->getTag(), control->getValue() });
}

std::vector<float> RecordingListener::values() const
{
    std::vector<float> result;
    for (const Call& call : calls)
        result.push_back(call.value);
    return result;
}

CInputEvent mouseDown(long x, long y, long buttons)
{
    CInputEvent event;
    event.type = CInputEvent::kMouseDown;
    event.where = CPoint(x, y);
    event.buttons = buttons;
    return event;
}

CInputEvent mouseMove(long x, long y, long buttons)
{
    CInputEvent event = mouseDown(x, y, buttons);
    event.type = CInputEvent::kMouseMoved;
    return event;
}

CInputEvent mouseUp(long x, long y, long buttons)
{
    CInputEvent event = mouseDown(x, y, buttons);
    event.type = CInputEvent::kMouseUp;
    return event;
}

CInputEvent wheel(long x, long y, float distance, long buttons)
{
    CInputEvent event = mouseDown(x, y, buttons);
    event.type = CInputEvent::kWheel;
    event.distance = distance;
    return event;
}

CInputEvent keyDown(unsigned char virt, unsigned char modifier)
{
    CInputEvent event;
    event.type = CInputEvent::kKeyDown;
    event.key.virt = virt;
    event.key.modifier = modifier;
    return event;
}

} // namespace tavi::test

namespace {

// Cairo keeps caches for the life of the process (fonts, X displays it has seen); release
// them when the tests end so that the leak checker sees only what the tests left behind.
class ReleaseCairoCaches : public ::testing::Environment {
public:
    void TearDown() override { cairo_debug_reset_static_data(); }
};

const auto* const releaseCairoCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCairoCaches);

} // namespace
