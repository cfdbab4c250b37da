#include "midifile/TransMid.h"

#include "midifile/hmid.h"
#include "notes/TNotes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

constexpr double TicksPerQuarter = 120.0;
constexpr double NoteTimePerMinute = 1323000.0; // 22050 * 60
constexpr double MicrosecondsPerMinute = 60000000.0;
// A tempo is stored in three bytes of microseconds per quarter note.
constexpr int MaxQuarterDuration = 0xFFFFFF;
constexpr double DefaultTempo = 120.0;
// A first bar up to this long (half a second) is too short to derive a tempo from.
constexpr TNoteTime ShortFirstBar = 11024;
constexpr unsigned char NoProgram = 255;
// The largest denominator a time signature may have: 2^7, a 128th note. Readers refuse
// larger powers (a notes file can hold any byte there).
constexpr int MaxDenominatorPower = 7;

// Whether the document's time signature can be written as it stands: a numerator of at
// least 1 and a denominator from 1 to 128.
bool isWritableTimeSignature(int numerator, int denominatorPower)
{
    return numerator >= 1 && numerator <= 255 && denominatorPower >= 0
        && denominatorPower <= MaxDenominatorPower;
}

// The tempo the conversion works with. The file states a tempo as 1 to 0xFFFFFF microseconds
// per quarter note, so a tempo outside that range is taken as the nearest one it can state,
// and the ticks are computed at that tempo so that they agree with the file. A tempo that is
// not a positive number (zero, negative, NaN from a damaged notes file) is the default.
double playableTempo(double tempo)
{
    if (!(tempo > 0.0) || !std::isfinite(tempo))
        return DefaultTempo;
    return std::clamp(tempo, MicrosecondsPerMinute / MaxQuarterDuration, MicrosecondsPerMinute);
}

// trunc(x) as microseconds per quarter note, kept inside what three bytes can hold (NaN and
// values below 1 give 1), so that no conversion leaves the int range.
int quarterDuration(double x)
{
    if (!(x >= 1.0))
        return 1;
    if (x >= MaxQuarterDuration)
        return MaxQuarterDuration;
    return static_cast<int>(x);
}

// A tick count held as a double, as a delay: negative counts (possible only through
// rounding at a tempo change) are 0; the rest is exact up to far beyond any document.
unsigned long toDelay(double ticks)
{
    if (!(ticks > 0.0))
        return 0;
    return static_cast<unsigned long>(std::min(ticks, 1e15));
}

std::int64_t toTicks(double ticks)
{
    if (std::isnan(ticks))
        return 0;
    return static_cast<std::int64_t>(std::clamp(ticks, -1e15, 1e15));
}

} // namespace

void Notes::transmid(const TNotes& notes, TBaseStream& stream, bool padFirstBar)
{
    hmid midi;
    if (notes.Bars.empty()) {
        // Without bars the conversion only reads the document, so it needs no private copy;
        // copying would cost ten times the conversion itself.
        const TransMid<TNotes> conversion(const_cast<TNotes&>(notes), midi, padFirstBar);
    } else {
        TNotes work;
        work.CopyFrom(notes);
        const TransMid<TNotes> conversion(work, midi, padFirstBar);
    }
    midi.buildMidi(stream);
}

TransMid<TNotes>::TransMid(TNotes& notes, hmid& midi, bool padFirstBar)
    : Document(&notes)
    , Midi(&midi)
    , PadFirstBar(padFirstBar)
    , Tempo(playableTempo(notes.Tempo))
{
    setNames();
    std::fill(std::begin(LastTime), std::end(LastTime), 0.0);
    std::fill(std::begin(Pending), std::end(Pending), 0);
    std::fill(std::begin(LastProgram), std::end(LastProgram), NoProgram);
    if (Document->Bars.empty() || !barsAreUsable()) {
        transmid_NoBars();
        return;
    }
    Document->Bars.adjustBarsForMIDI(Document->Numerator, Document->DenominatorPower,
        static_cast<int>(Tempo), Document->GetEndTime());
    adjustFirstBar();
    transmid_Bars();
}

void TransMid<TNotes>::setNames()
{
    Midi->Copyright = Document->Copyright;
    const std::size_t count = std::min<std::size_t>(Document->Tracks.size(), TrackCount);
    for (std::size_t i = 0; i < count; ++i)
        Midi->setTrackName(static_cast<unsigned char>(i), Document->Tracks[i].Name);
}

bool TransMid<TNotes>::isExported(const TNoteEvent* event)
{
    const TNote* note = event->Note;
    // Keys from 104 up would be MIDI notes 128 and above, which a data byte cannot carry:
    // writing them would break the file for every reader.
    return note->IsExportable() && note->Channel >= 1 && note->Channel <= ChannelCount
        && ((note->Key + 24) & 0xFF) <= 127;
}

bool TransMid<TNotes>::barsAreUsable() const
{
    // Bars serve as a tempo map only when the time signature and tempo give a bar a length
    // of at least one tick and one note-time unit; otherwise the bar arithmetic would divide
    // by zero. Such documents are converted at their plain tempo.
    const int numerator = Document->Numerator;
    const int power = Document->DenominatorPower;
    if (!isWritableTimeSignature(numerator, power) || ((numerator * 480) >> power) < 1)
        return false;
    const std::int64_t scaledTempo = static_cast<std::int64_t>(Tempo) << power;
    return scaledTempo >= 1 && scaledTempo <= INT_MAX
        && numerator * std::int64_t(5292000) / scaledTempo >= 1;
}

void TransMid<TNotes>::copyHeader(int quarterDuration)
{
    // A key signature has -7..7 accidentals and mode 0 or 1; readers refuse anything else.
    Midi->KeySharps = std::clamp<int>(Document->KeySharps, -7, 7);
    Midi->KeyMinor = Document->KeyMinor != 0 ? 1 : 0;
    // A time signature readers would refuse is written as 4/4; its bars are not used then
    // (see barsAreUsable).
    const bool writable = isWritableTimeSignature(Document->Numerator, Document->DenominatorPower);
    Midi->Numerator = writable ? Document->Numerator : 4;
    Midi->DenominatorPower = writable ? Document->DenominatorPower : 2;
    Midi->QuarterDuration = quarterDuration;
}

bool TransMid<TNotes>::writeProgramIfDue(const TNoteEvent* event, unsigned long delay)
{
    const TNote* note = event->Note;
    const unsigned char c = note->Channel;
    if (note->Program >= 128 || note->Program == LastProgram[c])
        return false;
    LastProgram[c] = note->Program;
    Midi->writeDelay(note->Track, delay);
    Midi->writeProgramChange(note->Track, note->Program, c);
    return true;
}

void TransMid<TNotes>::writeNote(const TNoteEvent* event)
{
    const TNote* note = event->Note;
    const unsigned char key = static_cast<unsigned char>(note->Key + 24);
    if (event->IsNoteOn)
        Midi->writeNoteOn(
            note->Track, key, static_cast<unsigned char>(note->GetMidiVelocity()), note->Channel);
    else
        Midi->writeNoteOff(note->Track, key, note->Channel);
}

void TransMid<TNotes>::transmid_NoBars()
{
    copyHeader(quarterDuration(MicrosecondsPerMinute / Tempo + 0.5));
    const double k = Tempo * TicksPerQuarter / NoteTimePerMinute;
    for (const TNoteEvent* event : Document->Events) {
        if (!isExported(event))
            continue;
        const unsigned char tr = event->Note->Track;
        const double t = std::trunc(event->Time * k);
        // A program change and the note-on that needs it share one tick.
        if (event->IsNoteOn && writeProgramIfDue(event, toDelay(t - LastTime[tr])))
            LastTime[tr] = t;
        Midi->writeDelay(tr, toDelay(t - LastTime[tr]));
        LastTime[tr] = t;
        writeNote(event);
    }
}

void TransMid<TNotes>::transmid_Bars()
{
    const TBars& bars = Document->Bars;
    const double numerator = Document->Numerator;
    const double denominator = std::ldexp(1.0, Document->DenominatorPower);
    const unsigned long ticksPerBar = (Document->Numerator * 480u) >> Document->DenominatorPower;
    // Microseconds per quarter note that make a bar last `length` note-time units.
    const auto quarterOfBar = [&](double length) {
        return quarterDuration(length * 1000000 / 22050 * denominator / (numerator * 4) + 0.5);
    };

    int e = quarterDuration(MicrosecondsPerMinute / Tempo + 0.5);
    auto cursor = bars.begin();
    if (cursor != bars.end() && cursor->first == 0)
        ++cursor;
    if (cursor != bars.end())
        e = quarterOfBar(cursor->first);
    copyHeader(e);

    double g = e * 22050.0 / 120000000.0; // note time per tick
    double barPos = 0.0; // note time of the current bar's start on the written tick grid
    int n = 0; // bars written since the last tempo change, less one
    bool forced = false;

    // Enters the bar at the cursor: a bar whose length differs from the current tempo by more
    // than 2% (or the bar after a drift correction) gets a tempo change on track 0.
    const auto tempoStep = [&](bool perTrack) {
        barPos += g * ticksPerBar;
        const double diff = std::trunc(cursor->first - barPos);
        const int v = quarterOfBar(diff);
        if (v > e * 1.02 || v < e * 0.98 || forced) {
            if (perTrack) {
                // Every track owes the ticks up to the change at the old tempo.
                for (int j = 0; j < TrackCount; ++j) {
                    Pending[j] += toTicks((barPos - LastTime[j]) / g + 0.3);
                    LastTime[j] = barPos;
                }
            }
            Midi->writeDelay(0, ticksPerBar * (n + 1));
            Midi->writeQuarterDurationChange(v);
            forced = n > 0;
            n = 0;
            e = v;
            g = v * 22050.0 / 120000000.0;
        } else {
            ++n;
        }
    };

    for (const TNoteEvent* event : Document->Events) {
        // Every bar that began by this event changes the tempo before the event is timed,
        // also when several bars pass without an event (a long note across a tempo change).
        while (cursor != bars.end() && cursor->first <= event->Time) {
            ++cursor;
            if (cursor != bars.end())
                tempoStep(true);
        }
        if (!isExported(event))
            continue;
        const unsigned char tr = event->Note->Track;
        const double d = std::trunc((event->Time - LastTime[tr]) / g);
        unsigned long delay = toDelay(static_cast<double>(toTicks(d) + Pending[tr]));
        Pending[tr] = 0;
        LastTime[tr] += g * d;
        if (event->IsNoteOn && writeProgramIfDue(event, delay))
            delay = 0;
        Midi->writeDelay(tr, delay);
        writeNote(event);
    }

    // The bars after the last note still shape the tempo map.
    while (cursor != bars.end()) {
        ++cursor;
        if (cursor != bars.end())
            tempoStep(false);
    }
}

void TransMid<TNotes>::adjustFirstBar()
{
    TBars& bars = Document->Bars;
    if (bars.empty())
        return;
    if (bars.begin()->first != 0)
        bars.InsertBar(TBar(0, TBarInfo { 0, Document->Numerator }));
    const auto second = std::next(bars.begin());
    if (second == bars.end())
        return;
    const TNoteTime firstLength = second->first;
    if (firstLength > ShortFirstBar)
        return;
    const auto third = std::next(second);
    if (PadFirstBar && third != bars.end()) {
        const std::int64_t shift = std::int64_t(third->first - second->first) - firstLength;
        // Padding moves every note and bar later; it must not push any past the last
        // note time, where times would wrap around to the start.
        const std::int64_t latest
            = std::max<std::int64_t>(Document->GetEndTime(), bars.rbegin()->first);
        if (latest + shift <= MaxNoteTime && shift <= INT_MAX) {
            insertRests(static_cast<int>(shift));
            return;
        }
    }
    bars.DeleteBar(*second);
}

void TransMid<TNotes>::insertRests(int shift)
{
    // A copy, because moving a note re-sorts the document's own array.
    const std::vector<TNote*> notes(Document->AllNotes.begin(), Document->AllNotes.end());
    for (TNote* note : notes)
        note->SetTime(note->GetBeginTime() + shift);
    moveBars(shift);
}

void TransMid<TNotes>::moveBars(int shift)
{
    TBars moved;
    if (Document->Bars.empty())
        return;
    for (auto bar = std::next(Document->Bars.begin()); bar != Document->Bars.end(); ++bar)
        moved.InsertBar(TBar(bar->first + shift, bar->second));
    Document->Bars = std::move(moved);
}
