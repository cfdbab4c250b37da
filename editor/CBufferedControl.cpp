#include "editor/CBufferedControl.h"

#include "toolkit/COffscreenContext.h"

CBufferedControl::CBufferedControl(const CRect& rect, CControlListener* l, long controlTag)
    : CControl(rect, l, controlTag)
{ }

CBufferedControl::~CBufferedControl()
{
    delete offContext;
}

bool CBufferedControl::attached(CView* parent)
{
    CControl::attached(parent);
    initOffContext();
    return true;
}

void CBufferedControl::initOffContext()
{
    if (!offContext)
        offContext = new COffscreenContext(
            parentFrame, size.width(), size.height(), kBlackCColor, offscreenScale());
}
