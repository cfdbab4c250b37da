#include "notes/NotesAssert.h"

#include <cstdio>
#include <cstdlib>

void NotesAssertionFailed(const char* expression, int line)
{
    std::fprintf(stderr, "Assertion failed: (%s), file tNotes, line %d.\n", expression, line);
    std::fflush(stderr);
    std::abort();
}
