#pragma once

#include "notes/BankNotes.h"
#include <cstdint>
#include <string>
#include <vector>

// A whole recording as one picture in the level display's colours: one pixel column per
// step of time (50 ms, or one 10 ms analysis frame), three pixel rows per bank note with the
// highest note at the top, a note's level as a shade of blue and a note sent as a bar of the
// display's second colour,
// with note names (C1 ... C7, C4 = MIDI key 60) on the left and a time axis in seconds
// below. The columns are drawn by the level display's own column drawing.
//
// Size: at most kMaxColumns columns. A longer recording gets wider steps (2, 3, ... times
// the step, chosen before the first frame from its length): each column then shows the
// loudest level and every sounding note of its span, and the picture says so.
//
// One thread (any) at a time; it does not use X.
class LevelPicture {
public:
    static constexpr int kNotes = kBankNotes;
    static constexpr long kMaxColumns = 16000;

    // stepSeconds: 0.05 or 0.01; totalSeconds: the recording's length.
    LevelPicture(double stepSeconds, double totalSeconds);

    // One analysis frame heard at `seconds` from the start: per-note intensities and note
    // states, the lowest note first (count notes).
    void addFrame(double seconds, const float* intensities, const bool* states, int count);

    long columns() const { return static_cast<long>(columnCount); }
    double columnSeconds() const { return step; }
    // Size of the picture write() makes.
    long width() const;
    long height() const;

    // The level bytes of every column (kNotes per column, 0 for a column without frames),
    // as the level display would show them.
    std::vector<unsigned char> levelColumns() const;

    // Draws and writes the PNG; false (with the reason in `error`) when it cannot.
    bool write(const std::string& path, std::string& error) const;

    // Where the plot lies in the picture.
    static constexpr long kLeft = 40;
    static constexpr long kTop = 8;
    static constexpr long kRight = 12;
    static constexpr long kBottom = 30;

private:
    double step;
    std::size_t columnCount;
    // Per column: the loudest intensity and whether the note sounded, per note.
    std::vector<float> loudest;
    std::vector<std::uint8_t> sounding;
    std::vector<std::uint8_t> heard; // columns that got at least one frame
};
