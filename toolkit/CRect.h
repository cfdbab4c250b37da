#pragma once

// Whole-pixel geometry of the toolkit: x grows to the right, y downwards.

struct CPoint {
    CPoint() = default;
    CPoint(long px, long py)
        : x(px)
        , y(py)
    { }

    CPoint& offset(long dx, long dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }

    long x = 0;
    long y = 0;
};

// A rectangle: left, top, right, bottom; right and bottom are exclusive, so a rectangle
// (0, 0, 10, 5) covers 10 by 5 pixels.
struct CRect {
    CRect() = default;
    CRect(long l, long t, long r, long b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    { }

    long width() const { return right - left; }
    long height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& offset(long dx, long dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Moves the top-left corner to (x, y), keeping the size.
    CRect& moveTo(long x, long y) { return offset(x - left, y - top); }
    CRect& inset(long dx, long dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Swaps the coordinates where needed so that left <= right and top <= bottom.
    CRect& normalize();
    // Shrinks the rectangle to its intersection with other (empty when they do not meet).
    CRect& bound(const CRect& other);
    // Grows the rectangle to hold other as well (an empty rectangle takes other's place).
    CRect& unite(const CRect& other);

    bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool rectOverlap(const CRect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    CPoint topLeft() const { return CPoint(left, top); }

    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }

    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};
