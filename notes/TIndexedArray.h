#pragma once

#include "notes/NoteTime.h"

#include <algorithm>
#include <functional>
#include <vector>

// A sorted array of pointers that never owns what they point to, with binary searches and
// ordered inserts. Two instances exist: TIndexedArray<TNote> and TIndexedArray<TNoteEvent>.
//
// The element order is T::CompareByTime (time first, identity last, so two different
// objects never compare equal); the functions ending in '_' use the address order instead,
// which is how the per-event sounding lists are kept. The time of an element, for
// IndexAtTime, is IndexedTimeOf(element) (begin time for notes, Time for events).
//
// The array is a std::vector so that callers can walk, copy and erase it directly; doing so
// must keep the order the inserting functions rely on.
template <class T>
class TIndexedArray : public std::vector<T*> {
public:
    using std::vector<T*>::vector;

    // Inserts x at its place in the element order and returns its index; x already present
    // (the same object) is not inserted again and its index is returned.
    int Insert(T* x) { return InsertBy(x, &CompareOrder); }
    // The same in address order.
    int Insert_(T* x) { return InsertBy(x, &CompareAddress); }

    // The greatest index whose element time is <= t, or -1 when there is none.
    int IndexAtTime(TNoteTime t) const
    {
        auto after = std::upper_bound(this->begin(), this->end(), t,
            [](TNoteTime time, const T* element) { return time < IndexedTimeOf(element); });
        return int(after - this->begin()) - 1;
    }

    // Index of x found by the element order, or -1 when x is not in the array.
    int IndexOf(const T* x) const { return IndexBy(x, &CompareOrder); }
    // Index of x found by the address order, or -1.
    int IndexOf_(const T* x) const { return IndexBy(x, &CompareAddress); }

    // Removes x from an array kept in address order; false when x is not there.
    bool Remove_(const T* x)
    {
        int i = IndexOf_(x);
        if (i < 0)
            return false;
        this->erase(this->begin() + i);
        return true;
    }

    // After the sort key of element i changed: moves it to its place in the element order,
    // shifting the elements in between by one, and returns its new index.
    int CorrectPlaceOf(int i)
    {
        auto& a = *this;
        T* x = a[i];
        int last = int(a.size()) - 1;
        if (i > 0 && CompareOrder(x, a[i - 1]) < 0) {
            auto place = std::lower_bound(a.begin(), a.begin() + i, x,
                [](const T* element, const T* key) { return CompareOrder(element, key) < 0; });
            std::move_backward(place, a.begin() + i, a.begin() + i + 1);
            *place = x;
            return int(place - a.begin());
        }
        if (i < last && CompareOrder(x, a[i + 1]) > 0) {
            auto after = std::lower_bound(a.begin() + i + 1, a.end(), x,
                [](const T* element, const T* key) { return CompareOrder(element, key) < 0; });
            std::move(a.begin() + i + 1, after, a.begin() + i);
            *(after - 1) = x;
            return int(after - a.begin()) - 1;
        }
        return i;
    }

    int Count() const { return int(this->size()); }

private:
    static int CompareOrder(const T* a, const T* b) { return a->CompareByTime(b); }
    static int CompareAddress(const T* a, const T* b)
    {
        if (a == b)
            return 0;
        return std::less<const T*>()(a, b) ? -1 : 1;
    }

    // Ordered insert: checks the last element first, so appending in order costs one
    // comparison, then binary-searches keeping a[lo] <= x < a[hi].
    int InsertBy(T* x, int (*compare)(const T*, const T*))
    {
        auto& a = *this;
        if (a.empty()) {
            a.push_back(x);
            return 0;
        }
        int last = int(a.size()) - 1;
        int c = compare(x, a[last]);
        if (c == 0)
            return last;
        if (c > 0) {
            a.push_back(x);
            return last + 1;
        }
        if (last == 0 || compare(x, a[0]) < 0) {
            if (a[0] == x)
                return 0;
            a.insert(a.begin(), x);
            return 0;
        }
        int lo = 0;
        int hi = last;
        for (;;) {
            int mid = (lo + hi) >> 1;
            if (mid == lo)
                break;
            if (compare(x, a[mid]) < 0)
                hi = mid;
            else
                lo = mid;
        }
        if (a[lo] == x)
            return lo;
        a.insert(a.begin() + hi, x);
        return hi;
    }

    int IndexBy(const T* x, int (*compare)(const T*, const T*)) const
    {
        auto place = std::lower_bound(this->begin(), this->end(), x,
            [compare](const T* element, const T* key) { return compare(element, key) < 0; });
        if (place == this->end() || *place != x)
            return -1;
        return int(place - this->begin());
    }
};
