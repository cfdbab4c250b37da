#pragma once

#include <cstdint>

// Note time: an unsigned 32-bit count of a fixed 22,050 Hz clock, whatever the host's sample
// rate. Every note, event and bar time of a note document is a TNoteTime; comparisons are
// unsigned and 2^32 units are about 54 hours.
using TNoteTime = std::uint32_t;

// Note-time units per second.
constexpr TNoteTime NoteTimeRate = 22050;

// The latest note time; a note's begin time is always below it, because the end time is
// strictly later than the begin time.
constexpr TNoteTime MaxNoteTime = 0xFFFFFFFFu;
