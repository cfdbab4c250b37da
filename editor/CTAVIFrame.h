#pragma once

#include "toolkit/CControl.h"
#include "toolkit/CViewContainer.h"

class CBitmap;
class CKickButton;
class guiEditor;

// The base of the editor's pages: a view container that listens to its own controls and
// follows parameter changes. The window shows one page at a time in its page area.
// User-interface thread only.
class CTAVIFrame : public CViewContainer, public CControlListener {
public:
    CTAVIFrame(guiEditor* editor, const CRect& size, CFrame* frame, CBitmap* background = nullptr);

    // A parameter changed (from the host, from another page or at open). Pages ignore the
    // indices they do not show; values outside a control's range draw clamped.
    virtual void setParameter(long index, float value) = 0;

    guiEditor* getGuiEditor() const { return editor; }

protected:
    // Adds a view this page created and hands the creator's reference to the page, which
    // then holds the only one: the view lives as long as the page shows it.
    template <class View> View* adopt(View* view)
    {
        addView(view);
        view->forget();
        return view;
    }

    guiEditor* editor;
};

// A kick button at (x, y) drawn with image bitmapId, whose upper half is the released and lower
// half the pressed look; the button is as wide as the image and half as high, and holds its own
// reference to the image. The caller adds it to a view.
CKickButton* createButton(long x, long y, long bitmapId, long tag, CControlListener* listener);
