#pragma once

#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <vector>

// Checks the four invariants of a note map with slot m against the given set of notes:
// every note once in AllNotes and its events once in Events, both sorted; MapPos[m] is the
// index in AllNotes; each event's Sounding[m] is exactly the notes on at or before it and off
// after it, in address order; every note ends after it begins.
::testing::AssertionResult MapInvariantsHold(const TNoteMap& map, const std::vector<TNote*>& notes);

// The invariants of the main map and of all 256 key maps of a document, and that every note
// is in exactly the key map of its Key and belongs to the document.
::testing::AssertionResult DocumentInvariantsHold(const TNotes& notes);

// A small document with two tracks, overlapping notes, flags, header fields and bars.
void FillExampleDocument(TNotes& notes);

// Notes equal one for one (isEqualTo), header fields, track names and counts, bars.
::testing::AssertionResult DocumentsEqual(const TNotes& a, const TNotes& b);
