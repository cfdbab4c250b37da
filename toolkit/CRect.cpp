#include "toolkit/CRect.h"

#include <algorithm>

CRect& CRect::normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return *this;
}

CRect& CRect::bound(const CRect& other)
{
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    if (right < left)
        right = left;
    if (bottom < top)
        bottom = top;
    return *this;
}

CRect& CRect::unite(const CRect& other)
{
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
    return *this;
}
