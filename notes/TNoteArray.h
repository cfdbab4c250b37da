#pragma once

#include "notes/TNote.h"

#include <vector>

// A plain array of document notes in no particular order (the answer of the note queries);
// it never owns the notes.
class TNoteArray : public std::vector<TNote*> {
public:
    using std::vector<TNote*>::vector;

    struct TComparatorByTime {
        bool operator()(const TNote* a, const TNote* b) const { return a->CompareByTime(b) < 0; }
    };

    void SortByTime();
};
