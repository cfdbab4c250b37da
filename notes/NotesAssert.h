#pragma once

// Precondition checks of the note model. They stay active in every build type (a broken
// precondition would otherwise corrupt the document silently) and name the source file
// "tNotes" the way a standard assertion would, then abort.
//
// Only programming errors may reach them: readers of untrusted data validate what they read
// before calling the model.
[[noreturn]] void NotesAssertionFailed(const char* expression, int line);

#define TNOTES_ASSERT(condition)                                                                   \
    ((condition) ? static_cast<void>(0) : NotesAssertionFailed(#condition, __LINE__))
