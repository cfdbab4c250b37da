#include "midifile/hmid.h"

#include "notes/TBaseStream.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr unsigned char MetaEvent = 0xFF;
constexpr unsigned char MetaText = 0x01;
constexpr unsigned char MetaCopyright = 0x02;
constexpr unsigned char MetaTrackName = 0x03;
constexpr unsigned char MetaEndOfTrack = 0x2F;
constexpr unsigned char MetaTempo = 0x51;
constexpr unsigned char MetaTimeSignature = 0x58;
constexpr unsigned char MetaKeySignature = 0x59;

constexpr std::size_t ReservedTrackBytes = 512;
constexpr std::size_t EndOfTrackBytes = 4; // 00 FF 2F 00

std::size_t varLenSize(unsigned long d)
{
    return d > 0x1FFFFF ? 4 : d > 0x3FFF ? 3 : d >= 0x80 ? 2 : 1;
}

std::size_t textLength(const std::string& text)
{
    return std::min(text.size(), hmid::MaxTextLength);
}

// Bytes of a delta-0 meta event carrying a text of n bytes: 00 FF type length text.
std::size_t textEventSize(std::size_t n)
{
    return 3 + varLenSize(n) + n;
}

void push(TBaseStream& stream, unsigned char c)
{
    stream.PushData(static_cast<char>(c));
}

} // namespace

hmid::hmid()
{
    Tracks.reserve(MaxTracks);
    updateTrackNumber(0);
}

void hmid::updateTrackNumber(unsigned n)
{
    if (n >= MaxTracks)
        throw std::out_of_range("MIDI track number above 255");
    while (Tracks.size() <= n) {
        Tracks.emplace_back();
        Tracks.back().Data.reserve(ReservedTrackBytes);
    }
}

void hmid::setTrackName(unsigned char t, const std::string& name)
{
    if (t >= Tracks.size() && name.empty())
        return;
    updateTrackNumber(t);
    Tracks[t].Name = name;
}

void hmid::addVarLen(Bytes& bytes, unsigned long d)
{
    if (d > 0x1FFFFF)
        bytes.push_back(static_cast<unsigned char>((d >> 21) | 0x80));
    if (d > 0x3FFF)
        bytes.push_back(static_cast<unsigned char>((d >> 14) | 0x80));
    if (d >= 0x80)
        bytes.push_back(static_cast<unsigned char>((d >> 7) | 0x80));
    bytes.push_back(static_cast<unsigned char>(d & 0x7F));
}

void hmid::writeDelay(unsigned char t, unsigned long d)
{
    updateTrackNumber(t);
    Bytes& data = Tracks[t].Data;
    // Four bytes of variable-length quantity hold 28 bits. A longer pause is carried by
    // events that players ignore, so that the following event still lands at its tick.
    while (d > MaxDelay) {
        addVarLen(data, MaxDelay);
        data.insert(data.end(), { MetaEvent, MetaText, 0x00 });
        d -= MaxDelay;
    }
    addVarLen(data, d);
}

void hmid::writeNoteOn(
    unsigned char t, unsigned char key, unsigned char velocity, unsigned char channel)
{
    updateTrackNumber(t);
    const unsigned char c = statusChannel(t, channel);
    Tracks[t].Data.insert(
        Tracks[t].Data.end(), { static_cast<unsigned char>(c + 0x8F), key, velocity });
}

void hmid::writeNoteOff(unsigned char t, unsigned char key, unsigned char channel)
{
    updateTrackNumber(t);
    const unsigned char c = statusChannel(t, channel);
    Tracks[t].Data.insert(
        Tracks[t].Data.end(), { static_cast<unsigned char>(c + 0x7F), key, 0x00 });
}

void hmid::writeProgramChange(unsigned char t, unsigned char program, unsigned char channel)
{
    updateTrackNumber(t);
    const unsigned char c = statusChannel(t, channel);
    Tracks[t].Data.insert(
        Tracks[t].Data.end(), { static_cast<unsigned char>((c - 1) | 0xC0), program });
}

void hmid::writeQuarterDurationChange(int microseconds)
{
    Bytes& data = Tracks[0].Data;
    data.insert(data.end(), { MetaEvent, MetaTempo, 0x03 });
    add3Bytes(data, microseconds);
}

void hmid::addTextEvent(Bytes& bytes, unsigned char type, const std::string& text)
{
    const std::size_t n = textLength(text);
    bytes.insert(bytes.end(), { 0x00, MetaEvent, type });
    // The length of a meta event is a variable-length quantity: texts of 128 bytes and more
    // need two bytes.
    addVarLen(bytes, n);
    addString(bytes, text.data(), static_cast<int>(n));
}

void hmid::prepareTrack0(Bytes& bytes) const
{
    if (!Copyright.empty())
        addTextEvent(bytes, MetaCopyright, Copyright);
    bytes.insert(bytes.end(),
        { 0x00, MetaEvent, MetaTimeSignature, 0x04, static_cast<unsigned char>(Numerator),
            static_cast<unsigned char>(DenominatorPower), 0x18, 0x08 });
    bytes.insert(bytes.end(),
        { 0x00, MetaEvent, MetaKeySignature, 0x02, static_cast<unsigned char>(KeySharps),
            static_cast<unsigned char>(KeyMinor) });
    bytes.insert(bytes.end(), { 0x00, MetaEvent, MetaTempo, 0x03 });
    add3Bytes(bytes, QuarterDuration);
}

std::size_t hmid::trackLength(unsigned t) const
{
    const tagTrack& track = Tracks[t];
    std::size_t length = track.Data.size() + EndOfTrackBytes;
    if (!track.Name.empty())
        length += textEventSize(textLength(track.Name));
    return length;
}

void hmid::makeheader(TBaseStream& stream)
{
    addString(stream, "MThd", 4);
    addString(stream, "\0\0\0\6", 4);
    addShortInt(stream, 1);
    // At most 256 tracks: the full 16-bit count, so that a 256th track is not lost.
    addShortInt(stream, static_cast<short>(Tracks.size()));
    addShortInt(stream, static_cast<short>(Division));
}

void hmid::maketrack(TBaseStream& stream, unsigned char t)
{
    if (t >= Tracks.size())
        return;
    const tagTrack& track = Tracks[t];
    const std::size_t length = trackLength(t);
    addString(stream, "MTrk", 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        push(stream, static_cast<unsigned char>(length >> shift));
    if (!track.Name.empty()) {
        Bytes nameEvent;
        addTextEvent(nameEvent, MetaTrackName, track.Name);
        for (unsigned char c : nameEvent)
            push(stream, c);
    }
    for (unsigned char c : track.Data)
        push(stream, c);
    static constexpr unsigned char EndOfTrack[] = { 0x00, MetaEvent, MetaEndOfTrack, 0x00 };
    for (unsigned char c : EndOfTrack)
        push(stream, c);
}

void hmid::buildMidi(TBaseStream& stream)
{
    Bytes prefix;
    prepareTrack0(prefix);
    // A chunk length has 32 bits. Refuse before the first byte is written rather than leave
    // a file whose lengths do not match its contents.
    for (unsigned t = 0; t < Tracks.size(); ++t) {
        const std::size_t extra = t == 0 ? prefix.size() : 0;
        if (trackLength(t) + extra > 0xFFFFFFFFu)
            throw std::length_error("MIDI track too long for a Standard MIDI File");
    }
    makeheader(stream);
    Tracks[0].Data.insert(Tracks[0].Data.begin(), prefix.begin(), prefix.end());
    for (unsigned t = 0; t < Tracks.size(); ++t)
        maketrack(stream, static_cast<unsigned char>(t));
}

void hmid::addShortInt(TBaseStream& stream, short v)
{
    push(stream, static_cast<unsigned char>(v >> 8));
    push(stream, static_cast<unsigned char>(v));
}

void hmid::addString(TBaseStream& stream, const char* s, int n)
{
    for (int i = 0; i < n; ++i)
        stream.PushData(s[i]);
}

void hmid::addShortInt(Bytes& bytes, short v)
{
    bytes.push_back(static_cast<unsigned char>(v >> 8));
    bytes.push_back(static_cast<unsigned char>(v));
}

void hmid::add3Bytes(Bytes& bytes, int v)
{
    bytes.push_back(static_cast<unsigned char>(v >> 16));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
    bytes.push_back(static_cast<unsigned char>(v));
}

void hmid::addString(Bytes& bytes, const char* s, int n)
{
    bytes.insert(bytes.end(), s, s + n);
}
