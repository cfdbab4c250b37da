#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TBaseStream;

// Builds a Standard MIDI File of format 1 in memory and writes it to a byte stream.
//
// The converter appends channel events and delta times to per-track byte buffers; buildMidi
// then writes the header chunk, the conductor track (track 0: copyright, time signature, key
// signature, tempo, then whatever track 0 already holds) and every track chunk, one byte at a
// time through the stream's PushData. Multi-byte numbers are built with shifts, most
// significant byte first, so the file does not depend on the machine's byte order.
//
// Every file written is a valid Standard MIDI File: texts longer than MaxTextLength bytes are
// cut, meta-event lengths are variable-length quantities, chunk lengths and the track count
// use their full field widths, and delays beyond the largest variable-length quantity are
// split. One object serves one conversion on one thread.
class hmid {
public:
    using Bytes = std::vector<unsigned char>;

    struct tagTrack {
        std::string Name; // sequence/track name; no name event when empty
        Bytes Data; // events without chunk header and without end of track
    };

    // Tracks are numbered by one unsigned byte everywhere, so a file holds at most 256.
    static constexpr unsigned MaxTracks = 256;
    // Longest copyright or track-name text written; longer texts are cut.
    static constexpr std::size_t MaxTextLength = 255;
    // Largest delay one variable-length quantity of at most four bytes can carry.
    static constexpr unsigned long MaxDelay = 0x0FFFFFFF;

    std::string Copyright; // copyright notice of track 0, none when empty
    std::vector<tagTrack> Tracks; // index = track number; track 0 is the conductor track
    int Numerator = 4; // time signature numerator (low byte written)
    int DenominatorPower = 2; // time signature denominator as a power of two (low byte)
    int QuarterDuration = 500000; // microseconds per quarter note (3 bytes written)
    int Division = 120; // ticks per quarter note (16 bits in the header)
    int KeySharps = 0; // key signature: sharps (+) or flats (-) (low byte)
    int KeyMinor = 0; // key signature: 1 minor, 0 major (low byte)

    hmid();

    // Grows the track table so that track n exists; new tracks have no name and no data.
    // Throws std::out_of_range for n >= MaxTracks.
    void updateTrackNumber(unsigned n);

    // Names track t. An empty name for a track that does not exist yet creates nothing.
    void setTrackName(unsigned char t, const std::string& name);

    // Appends delay d (ticks) to track t as a variable-length quantity. A delay above
    // MaxDelay is written as MaxDelay-long steps, each closed by an empty text event, and
    // the rest.
    void writeDelay(unsigned char t, unsigned long d);

    // Channel events, each with its own status byte (no running status). channel is 1..16;
    // the value 255 stands for the track number t itself. The caller writes a delay first.
    void writeNoteOn(
        unsigned char t, unsigned char key, unsigned char velocity, unsigned char channel);
    void writeNoteOff(unsigned char t, unsigned char key, unsigned char channel);
    void writeProgramChange(unsigned char t, unsigned char program, unsigned char channel);

    // Appends a set-tempo event to track 0; the caller writes its delay to track 0 first.
    void writeQuarterDurationChange(int microseconds);

    // Writes the whole file. Inserts the conductor prefix into track 0's data, so call it once.
    // Throws std::length_error, before writing anything, if a track chunk would exceed the
    // 32-bit chunk length; stream errors pass through.
    void buildMidi(TBaseStream& stream);

    // The three steps of buildMidi.
    void makeheader(TBaseStream& stream);
    void maketrack(TBaseStream& stream, unsigned char t);
    void prepareTrack0(Bytes& bytes) const;

    static void addShortInt(TBaseStream& stream, short v);
    static void addString(TBaseStream& stream, const char* s, int n);
    static void addShortInt(Bytes& bytes, short v);
    static void add3Bytes(Bytes& bytes, int v);
    static void addString(Bytes& bytes, const char* s, int n);

    // Appends d as a variable-length quantity (d <= MaxDelay).
    static void addVarLen(Bytes& bytes, unsigned long d);

private:
    // Appends a meta event with delta 0: 00 FF type length text (text cut to MaxTextLength).
    static void addTextEvent(Bytes& bytes, unsigned char type, const std::string& text);
    // Size of the track chunk body: name event, data and end of track.
    std::size_t trackLength(unsigned t) const;
    unsigned char statusChannel(unsigned char t, unsigned char channel) const
    {
        return channel == 255 ? t : channel;
    }
};
