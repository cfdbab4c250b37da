#pragma once

#include <cstdint>

class TBaseStream;
class TNotes;
class hmid;
struct TNoteEvent;

namespace Notes {

// Converts the document into a complete Standard MIDI File written to the stream. The
// document is not changed (the conversion works on a private copy). With bars, padFirstBar
// lengthens a first bar shorter than half a second by shifting every note instead of merging
// it into the second bar. Errors of the stream pass to the caller. Any thread, one document
// per call.
void transmid(const TNotes& notes, TBaseStream& stream, bool padFirstBar);

} // namespace Notes

template <class TDocument> class TransMid;

// Turns a note document into the events of an hmid: note time (22,050 units per second)
// becomes ticks (120 per quarter note) at the document's tempo, and every output track gets
// its own chain of delta times. A document with bars uses them as a tempo map: the tempo is
// derived bar by bar and tempo changes go to the conductor track.
//
// The constructor does the whole conversion. With bars it changes the document (bars are
// cleaned up, notes may move), so it is given a private copy (see Notes::transmid).
template <> class TransMid<TNotes> {
public:
    // Output tracks are numbered by one byte: every track a note can name has its own entry.
    static constexpr int TrackCount = 256;
    static constexpr int ChannelCount = 16;

    TransMid(TNotes& notes, hmid& midi, bool padFirstBar);

    void setNames();
    void transmid_NoBars();
    void transmid_Bars();
    void adjustFirstBar();
    void insertRests(int shift);
    void moveBars(int shift);

private:
    // Enabled, not excluded or skipped, on a channel 1..16 and on a real MIDI key.
    static bool isExported(const TNoteEvent* event);
    // Whether the header fields give bars a usable length (else the bars are not used).
    bool barsAreUsable() const;
    void copyHeader(int quarterDuration);
    // Writes the program change the note-on needs, if any; true when one was written.
    bool writeProgramIfDue(const TNoteEvent* event, unsigned long delay);
    void writeNote(const TNoteEvent* event);

    TNotes* Document;
    hmid* Midi;
    bool PadFirstBar;
    double Tempo; // the document's tempo, brought into the range a MIDI file can state
    double LastTime[TrackCount]; // per track: note time its last delta reaches
    std::int64_t Pending[TrackCount]; // per track: ticks owed to its next delta (bars only)
    unsigned char LastProgram[ChannelCount + 1]; // per channel 1..16: last program, 255 none
};
