#include "editor/CTAVIFrame.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CKickButton.h"

CTAVIFrame::CTAVIFrame(guiEditor* owner, const CRect& size, CFrame* frame, CBitmap* background)
    : CViewContainer(size, frame, background)
    , editor(owner)
{ }

CKickButton* createButton(long x, long y, long bitmapId, long tag, CControlListener* listener)
{
    CBitmap* bitmap = new CBitmap(bitmapId);
    const long half = bitmap->getHeight() / 2;
    CKickButton* button = new CKickButton(
        CRect(x, y, x + bitmap->getWidth(), y + half), listener, tag, half, bitmap, CPoint(0, 0));
    bitmap->forget();
    return button;
}
