#pragma once

#include "notes/NoteTime.h"

#include <cstdint>
#include <map>
#include <utility>

class TBaseStream;

struct TBarInfo {
    std::uint32_t Number = 0; // consecutive bar number (1 for a lone bar)
    std::uint32_t Beats = 0; // beats in the bar

    bool operator==(const TBarInfo&) const = default;
};

// A bar: its start (note time) and its info.
using TBar = std::pair<TNoteTime, TBarInfo>;

// The bar map of a document: start time -> TBarInfo, iterated in start order, starts unique.
// A bar lasts until the next bar starts. The MIDI export uses it as a tempo map.
class TBars : public std::map<TNoteTime, TBarInfo> {
public:
    // Shortest gap accepted between bars: half a second less one unit.
    static constexpr TNoteTime ShortestGap = 11024;
    // Gaps longer than this (10 seconds) are filled with bars of the nominal length.
    static constexpr TNoteTime LongestGap = 220500;
    // 22050 * 240: turns beats, tempo and denominator into a bar length.
    static constexpr std::int64_t BarLengthFactor = 5292000;

    // Adds the bar unless one starts there already (then nothing changes, not even Beats)
    // and renumbers it and the bars after it consecutively.
    void InsertBar(const TBar& bar);
    // Removes the bar starting at bar.first, if any; later bars' numbers go down by one.
    void DeleteBar(const TBar& bar);
    // Same starts: sets the existing bar's Beats; else DeleteBar(from) then InsertBar(to).
    void ReplaceBar(const TBar& from, const TBar& to);
    void MoveBar(TNoteTime from, TNoteTime to);
    // The bars from the last one starting at or before from (or the first bar) through the
    // first one starting after to (or the end).
    TBars GetBars(TNoteTime from, TNoteTime to) const;
    // Replaces the map by length / barLength + 2 bars of barLength, numbered from 0.
    void FillBars(int length, TNoteTime barLength, unsigned beats);
    // Deletes every bar that starts within ShortestGap of the bar kept before it.
    void removeShortBars();
    // Prepares the map for the MIDI export: a bar at 0, a bar at endTime, no bar within
    // ShortestGap of the previous one, and gaps above LongestGap filled with nominal bars.
    void adjustBarsForMIDI(int numerator, int denominatorPower, int tempo, TNoteTime endTime);
};

// Length of a bar of `beats` beats in note time at `tempo` beats per minute:
// beats * 5292000 / (tempo * 2^denominatorPower), truncated. Computed in 64 bits and limited
// to the int range; a tempo <= 0 or a negative power gives 0.
int getBarLengthInSamples(int tempo, int beats, int denominatorPower);

// Number of bars K (4 bytes), then each bar's start and Beats (4 bytes each); numbers are not
// stored.
TBaseStream& operator<<(TBaseStream& stream, const TBars& bars);
// Adds the bars read (numbered 1..K in stream order) to the map without renumbering; starts
// already present are skipped. A count larger than the bytes left is a read error.
TBaseStream& operator>>(TBaseStream& stream, TBars& bars);
