#pragma once

#include "toolkit/CColor.h"
#include "toolkit/CControl.h"
#include "toolkit/CFrame.h"

#include <iosfwd>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace tavi::test {

// The colour of one pixel of an image surface.
CColor pixelAt(cairo_surface_t* surface, long x, long y);
void PrintColor(const CColor& color, std::ostream* out);

// Points the toolkit at the bundle the build makes (its images).
void useBuiltBundle();

// Records every valueChanged call: the control's tag and value at the time.
class RecordingListener : public CControlListener {
public:
    struct Call {
        long tag;
        float value;
    };
    void valueChanged(CDrawContext* context, CControl* control) override;
    std::vector<float> values() const;
    std::vector<Call> calls;
};

// Synthetic pointer events for a frame without a window, in frame coordinates.
CInputEvent mouseDown(long x, long y, long buttons = kLButton);
CInputEvent mouseMove(long x, long y, long buttons = kLButton);
CInputEvent mouseUp(long x, long y, long buttons = 0);
CInputEvent wheel(long x, long y, float distance, long buttons = 0);
CInputEvent keyDown(unsigned char virt, unsigned char modifier = 0);

} // namespace tavi::test

inline void PrintTo(const CColor& color, std::ostream* out)
{
    tavi::test::PrintColor(color, out);
}
