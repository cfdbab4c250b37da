#pragma once

#include "toolkit/CView.h"

#include <vector>

class CBitmap;
class COffscreenContext;

// A view that holds an ordered list of child views: the order of adding, which is also the
// drawing order (the last added is drawn last and offered a click first). It draws a
// background bitmap (from its background offset) or, without one and unless transparent, its
// background colour, then its children; optionally through an offscreen buffer.
// Children's rectangles are in the container's coordinates.
//
// User-interface thread only.
class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    // Releases every child (the reference taken by addView).
    ~CViewContainer() override;

    // Appends the view, takes a reference, sets its parent and frame, calls its attached
    // hook and marks it dirty.
    virtual void addView(CView* view);
    // Removes the view, calls its removed hook and releases the reference of addView and,
    // with withForget, one more (the creator's).
    virtual void removeView(CView* view, bool withForget = true);
    virtual void removeAll(bool withForget = true);
    bool isChild(CView* view) const;
    long getNbViews() const { return static_cast<long>(children.size()); }
    CView* getView(long index) const;

    void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return backgroundBitmap; }
    void setBackgroundOffset(const CPoint& p) { backgroundOffset = p; }
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    void setBackgroundColor(CColor color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }
    // Draws through an offscreen buffer of the container's size.
    void useOffscreen(bool state);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    void update(CDrawContext* context) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    // Passes the pointer on to every child, in the children's coordinates.
    void onMouseMoved(const CPoint& where) override;
    bool onDrop(void** items, long nbItems, long type, CPoint& where) override;
    bool isDirty() const override;
    void setDirty(bool state = true) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    long notify(CView* sender, const char* message) override;

    // Draws the background only (bitmap or colour) into the container's rectangle.
    void drawBackgroundRect(CDrawContext* context, const CRect& rect);

protected:
    // Draws the children whose rectangles meet `clip` (container coordinates).
    void drawChildren(CDrawContext* context, const CRect& clip, bool onlyDirty);
    // The child a click at `where` (container coordinates) goes to, or null.
    CView* childAt(const CPoint& where, long buttons) const;

    std::vector<CView*> children;
    CBitmap* backgroundBitmap = nullptr;
    CPoint backgroundOffset;
    CColor backgroundColor = kBlackCColor;
    bool offscreenEnabled = false;
    COffscreenContext* offscreen = nullptr;
};
