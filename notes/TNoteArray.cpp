#include "notes/TNoteArray.h"

#include <algorithm>

// Begin time order, ties broken by note address.
void TNoteArray::SortByTime() { std::sort(begin(), end(), TComparatorByTime()); }
