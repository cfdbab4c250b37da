/*
 * Checks that TransMid turns a TNotes document into hmid track data. Document times become ticks
 * at 120 per quarter, and notes become note-on and note-off pairs. A program change is written
 * only when a channel's program changes. Filtered notes, keys past MIDI 127, tempos and key
 * signatures out of range, and bar lengths that call for tempo changes are also covered. Converted
 * runs the conversion into its own hmid, so each track's bytes can be read as hex before a file is
 * built; convertToFile from the fixture gives the whole file.
 */
#include "MidiFileFixture.h"

#include "midifile/MidiNames.h"
#include "midifile/TransMid.h"
#include "midifile/hmid.h"
#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Document time units per second. At the default 120 per minute and 120 ticks per quarter, one
// second is nominally 240 ticks.
constexpr TNoteTime Second = 22050;
// A document key is 24 below its MIDI note, so 103 is MIDI 127 and 232 wraps past 255 to MIDI 0.
constexpr std::uint8_t MiddleC = 36; // key of MIDI note 60
// Programs of 128 and above, this one included, write no program change.
constexpr std::uint8_t NoProgram = 255;

// Converts through TransMid into an hmid, to look at the events before the file is built.
struct Converted {
    // The TransMid constructor does the whole conversion into midi, and the TransMid object itself
    // is not kept. midi is constructed before this body runs, although it is declared below.
    explicit Converted(TNotes& notes, bool padFirstBar = false)
    {
        TransMid<TNotes> conversion(notes, midi, padFirstBar);
    }
    // "(none)" marks a track the hmid never created, unlike "" for a track that exists without
    // events.
    std::string track(unsigned t) const
    {
        return t < midi.Tracks.size() ? hexText(midi.Tracks[t].Data) : "(none)";
    }
    hmid midi;
};

// The defaults give track 1, channel 1, no program change and volume 0, which writes velocity 127.
// InsertNote takes volume and program before track and channel.
TNote* addNote(TNotes& notes, TNoteTime begin, TNoteTime end, std::uint8_t key = MiddleC,
    std::uint8_t track = 1, std::uint8_t channel = 1, std::uint8_t program = NoProgram,
    std::int32_t volume = 0)
{
    return notes.InsertNote(begin, end, key, volume, program, track, channel);
}

} // namespace

TEST(TransMid, OneNoteDocumentIsTheExampleFile)
{
    TNotes notes;
    notes.Copyright = CopyrightMsg;
    addNote(notes, Second, 2 * Second);
    const ByteVector expected = concat({ hexBytes("4D 54 68 64 00 00 00 06 00 01 00 02 00 78"),
        hexBytes("4D 54 72 6B 00 00 00 39 00 FF 02 1C"), textBytes(CopyrightMsg),
        hexBytes("00 FF 58 04 04 02 18 08 00 FF 59 02 00 00 00 FF 51 03 07 A1 20 00 FF 2F 00"),
        hexBytes("4D 54 72 6B 00 00 00 0E 81 6F 90 3C 7F 81 70 80 3C 00 00 FF 2F 00") });
    EXPECT_EQ(hexText(convertToFile(notes)), hexText(expected));
}

TEST(TransMid, OneSecondAtTempoOneTwentyIsTwoHundredThirtyNineTicks)
{
    // 22050 * (120 * 120 / 1323000) is 239.99999999999997 in double precision.
    const struct {
        TNoteTime begin;
        TNoteTime end;
        const char* bytes;
    } cases[] = {
        { Second, 2 * Second, "81 6F 90 3C 7F 81 70 80 3C 00" }, // ticks 239, 479
        { Second / 2, Second, "77 90 3C 7F 78 80 3C 00" }, // 119, 239
        { 0, 1, "00 90 3C 7F 00 80 3C 00" },
        { 0, 92, "00 90 3C 7F 01 80 3C 00" }, // 92 units = 1.0013 ticks
    };
    // Each case is converted alone, so deltas count from tick 0. 81 6F is 1 * 128 + 0x6F = 239,
    // and the off's 81 70 adds 240.
    for (const auto& c : cases) {
        TNotes notes;
        addNote(notes, c.begin, c.end);
        EXPECT_EQ(Converted(notes).track(1), c.bytes) << c.begin << " " << c.end;
    }
}

TEST(TransMid, ProgramChangeSharesTheTickOfItsNoteOn)
{
    TNotes notes;
    // The program change goes with delta 0 just before its note-on, as C0 plus channel minus 1.
    // The second note keeps program 0 and writes none; the third changes to 7.
    addNote(notes, Second, 2 * Second, MiddleC, 1, 1, 0);
    addNote(notes, 3 * Second, 4 * Second, MiddleC, 1, 1, 0);
    addNote(notes, 5 * Second, 6 * Second, MiddleC, 1, 1, 7);
    // Whole seconds are ticks 239, 479, 720, 959, 1200 and 1440 (the products round both
    // ways).
    EXPECT_EQ(Converted(notes).track(1),
        "81 6F C0 00 00 90 3C 7F 81 70 80 3C 00 "
        "81 71 90 3C 7F 81 6F 80 3C 00 "
        "81 71 C0 07 00 90 3C 7F 81 70 80 3C 00");
}

TEST(TransMid, ProgramMemoryIsPerChannelAcrossTracks)
{
    TNotes notes;
    addNote(notes, 0, Second, MiddleC, 1, 3, 40);
    addNote(notes, Second, 2 * Second, MiddleC, 2, 3, 40); // same channel, other track: none
    addNote(notes, 2 * Second, 3 * Second, MiddleC, 2, 4, 40); // other channel: its own
    addNote(notes, 3 * Second, 4 * Second, MiddleC, 2, 5, 200); // 128 and above: none
    const Converted converted(notes);
    // Channel 3 writes nibble 2 (C2, 92, 82), and 0x28 is program 40. Track 2's note on channel 3
    // writes no change, because channel 3 already got 40 on track 1.
    EXPECT_EQ(converted.track(1), "00 C2 28 00 92 3C 7F 81 6F 82 3C 00");
    EXPECT_EQ(converted.track(2),
        "81 6F 92 3C 7F 81 70 82 3C 00 00 C3 28 00 93 3C 7F 81 71 83 3C 00 00 94 3C 7F 81 6F "
        "84 3C 00");
}

TEST(TransMid, FilteredNotesWriteNothing)
{
    const struct {
        const char* what;
        std::uint8_t channel;
        void (*flags)(TNote*);
    } cases[] = {
        { "channel 0", 0, [](TNote*) {} },
        { "channel 17", 17, [](TNote*) {} },
        { "excluded", 1, [](TNote* n) { n->SetExcluded(true); } },
        { "skipped", 1, [](TNote* n) { n->SetSkipped(true); } },
        { "not enabled", 1, [](TNote* n) { n->SetEnabled(false); } },
    };
    for (const auto& c : cases) {
        TNotes notes;
        // The flag setter runs on the inserted note before conversion; channels 0 and 17 lie
        // outside 1 to 16.
        c.flags(addNote(notes, Second, 2 * Second, MiddleC, 3, c.channel, 0));
        addNote(notes, 2 * Second, 3 * Second, MiddleC, 1, 1); // keeps track 1 timing
        const Converted converted(notes);
        // Track 3's only note is dropped, so the hmid never grows to it. On track 1, 83 5F is 479
        // ticks (2 s), and 81 71 is 241 more, to tick 720.
        EXPECT_EQ(converted.track(3), "(none)") << c.what;
        // The skipped note neither moved track 1's delta chain nor used up a program.
        EXPECT_EQ(converted.track(1), "83 5F 90 3C 7F 81 71 80 3C 00") << c.what;
    }
}

TEST(TransMid, FilteredNoteLeavesANamedTrackInPlace)
{
    TNotes notes;
    addNote(notes, 0, Second, MiddleC, 2, 0);
    notes.Tracks[2].Name = "Bass";
    // The note on channel 0 is dropped, but the track name still makes track 2 a chunk of the
    // file.
    const ByteVector file = convertToFile(notes);
    // header announces tracks 0, 1 (empty) and 2 (name only)
    EXPECT_EQ(file[11], 3);
    const ByteVector track2 = concat({ hexBytes("4D 54 72 6B 00 00 00 0C 00 FF 03 04"),
        textBytes("Bass"), hexBytes("00 FF 2F 00") });
    // Track 2's chunk is 0x0C = 12 bytes (name event 4 + 4, end of track 4), and it is the last
    // chunk of the file.
    EXPECT_EQ(hexText(ByteVector(file.end() - track2.size(), file.end())), hexText(track2));
}

TEST(TransMid, TracksKeepIndependentDeltaChains)
{
    TNotes notes;
    addNote(notes, 0, 2 * Second, MiddleC, 1, 1);
    addNote(notes, Second, 3 * Second, MiddleC + 4, 2, 2);
    const Converted converted(notes);
    // Track 2 opens with its own delta of 239 rather than counting from track 1's events. MiddleC
    // + 4 is MIDI 64 on channel 2 (91 40), and 83 61 = 481 ends it at tick 720.
    EXPECT_EQ(converted.track(1), "00 90 3C 7F 83 5F 80 3C 00");
    EXPECT_EQ(converted.track(2), "81 6F 91 40 7F 83 61 81 40 00");
}

TEST(TransMid, NoteOffsComeBeforeNoteOnsAtOneTime)
{
    TNotes notes;
    addNote(notes, Second, 2 * Second, MiddleC + 2);
    addNote(notes, 0, Second, MiddleC);
    // 44150 and 44160 units are both tick 480: the events keep their order in one tick.
    addNote(notes, 2 * Second, 44150, MiddleC);
    addNote(notes, 44160, 3 * Second, MiddleC + 4);
    // Events go out by time, not by insertion order: at tick 239 the off of 3C precedes the on of
    // 3E. Then 01 puts the off at 44150 one tick after the on at 479.
    EXPECT_EQ(Converted(notes).track(1),
        "00 90 3C 7F 81 6F 80 3C 00 00 90 3E 7F 81 70 80 3E 00 00 90 3C 7F "
        "01 80 3C 00 00 90 40 7F 81 70 80 40 00");
}

TEST(TransMid, VelocityFollowsTheVolume)
{
    const struct {
        std::int32_t volume;
        const char* velocity;
    } cases[] = { { 0, "7F" }, { -693, "61" }, { TSimpleNote::VolumeOfVelocity(64), "40" },
        { -100000, "00" }, { 100000, "7F" } };
    for (const auto& c : cases) {
        TNotes notes;
        addNote(notes, 0, 1, MiddleC, 1, 1, NoProgram, c.volume);
        // A one-unit note ends on tick 0, so both deltas are 00.
        EXPECT_EQ(Converted(notes).track(1), "00 90 3C " + std::string(c.velocity) + " 00 80 3C 00")
            << c.volume;
    }
}

TEST(TransMid, HeaderFieldsAndTrackNamesAreCopied)
{
    TNotes notes;
    notes.Tempo = 90.0;
    notes.Numerator = 6;
    notes.DenominatorPower = 3;
    notes.KeySharps = -2;
    notes.KeyMinor = 1;
    addNote(notes, 0, Second, MiddleC, 1);
    notes.Tracks[0].Name = "Song";
    notes.Tracks[1].Name = "Melody";
    const Converted converted(notes);
    // 60000000 / 90 is 666666.67 microseconds per quarter, which comes out as 666667. Track 0 is
    // empty because the initial tempo goes into the conductor prefix only when the file is built.
    // One second is 1.5 quarters, 180 ticks, written 81 34 (128 + 52).
    EXPECT_EQ(converted.midi.QuarterDuration, 666667);
    EXPECT_EQ(converted.midi.Numerator, 6);
    EXPECT_EQ(converted.midi.DenominatorPower, 3);
    EXPECT_EQ(converted.midi.KeySharps, -2);
    EXPECT_EQ(converted.midi.KeyMinor, 1);
    EXPECT_EQ(converted.midi.Tracks[0].Name, "Song");
    EXPECT_EQ(converted.midi.Tracks[1].Name, "Melody");
    // No bars: the initial tempo is the only one.
    EXPECT_EQ(converted.track(0), "");
    // One second at 90 is 180 ticks.
    EXPECT_EQ(converted.track(1), "00 90 3C 7F 81 34 80 3C 00");
}

TEST(TransMid, TempoOutsideWhatAFileCanStateIsBroughtIntoRange)
{
    const struct {
        double tempo;
        int quarter;
    } cases[] = {
        { 120.0, 500000 },
        { 0.0, 500000 },
        { -5.0, 500000 },
        { std::numeric_limits<double>::quiet_NaN(), 500000 },
        { std::numeric_limits<double>::infinity(), 500000 },
        { 1.0, 0xFFFFFF },
        { 1e12, 1 },
    };
    // Tempos that are not positive and finite fall back to 500000, the value for 120. At 1 per
    // minute the 60000000 needed would not fit the three tempo bytes, so it stops at 0xFFFFFF;
    // 1e12 stops at 1.
    for (const auto& c : cases) {
        TNotes notes;
        notes.Tempo = c.tempo;
        addNote(notes, 0, Second);
        const Converted converted(notes);
        EXPECT_EQ(converted.midi.QuarterDuration, c.quarter) << c.tempo;
    }
}

TEST(TransMid, KeySignatureIsKeptToWhatReadersAccept)
{
    TNotes notes;
    notes.KeySharps = 100;
    notes.KeyMinor = 7;
    const Converted converted(notes);
    // Sharps are held to 7, and a minor flag of 7 becomes 1, within the -7..7 and 0..1 a key
    // signature event carries.
    EXPECT_EQ(converted.midi.KeySharps, 7);
    EXPECT_EQ(converted.midi.KeyMinor, 1);
}

TEST(TransMid, TracksFromOneHundredTwentyEightUpKeepTheirOwnChains)
{
    // Each of the 255 note tracks has its own timing entry.
    TNotes notes;
    addNote(notes, 0, Second, MiddleC, 200);
    addNote(notes, Second, 2 * Second, MiddleC, 255);
    addNote(notes, Second, 2 * Second, MiddleC, 127);
    notes.Tracks[200].Name = "Two hundred";
    const Converted converted(notes);
    // Track 255 makes the table 256 entries long. Tracks 255 and 127 both open with 239 because
    // each counts from its own tick 0.
    ASSERT_EQ(converted.midi.Tracks.size(), 256u);
    EXPECT_EQ(converted.track(200), "00 90 3C 7F 81 6F 80 3C 00");
    EXPECT_EQ(converted.track(255), "81 6F 90 3C 7F 81 70 80 3C 00");
    EXPECT_EQ(converted.track(127), "81 6F 90 3C 7F 81 70 80 3C 00");
    EXPECT_EQ(converted.midi.Tracks[200].Name, "Two hundred");
}

TEST(TransMid, KeysBeyondMidiNoteOneTwentySevenAreNotWritten)
{
    TNotes notes;
    addNote(notes, 0, Second, 103); // MIDI 127
    addNote(notes, Second, 2 * Second, 104); // would be 128: a status byte inside the data
    addNote(notes, 2 * Second, 3 * Second, 231); // would be 255
    addNote(notes, 3 * Second, 4 * Second, 232); // wraps to MIDI 0
    // The notes at keys 104 and 231 vanish. So 83 61 = 481 runs from the off at 239 to tick 720 at
    // 3 s, where key 232 plays MIDI 0.
    EXPECT_EQ(
        Converted(notes).track(1), "00 90 7F 7F 81 6F 80 7F 00 83 61 90 00 7F 81 6F 80 00 00");
}

TEST(TransMid, DocumentIsNotChangedByTheConversion)
{
    TNotes notes;
    notes.Bars.InsertBar(TBar(0, TBarInfo { 1, 4 }));
    notes.Bars.InsertBar(TBar(5000, TBarInfo { 2, 4 }));
    notes.Bars.InsertBar(TBar(49100, TBarInfo { 3, 4 }));
    notes.Bars.InsertBar(TBar(93200, TBarInfo { 4, 4 }));
    addNote(notes, 5000, 93200);
    // These are the same bars as in ShortFirstBarIsPaddedWhenAsked, where TransMid run directly
    // moves note and bars. Through convertToFile with true, they match afterwards.
    const TBars barsBefore = notes.Bars;
    convertToFile(notes, true);
    EXPECT_EQ(notes.Bars, barsBefore);
    EXPECT_EQ(notes.AllNotes[0]->GetBeginTime(), 5000u);
    EXPECT_EQ(notes.AllNotes[0]->GetEndTime(), 93200u);
}

// ---- Documents with bars ---------------------------------------------------------------

namespace {

void setBars(TNotes& notes, std::initializer_list<TNoteTime> starts)
{
    // Each bar's info takes the document's current Numerator, so Numerator has to be set before
    // the call.
    for (TNoteTime start : starts)
        notes.Bars.InsertBar(TBar(start, TBarInfo { 0, notes.Numerator }));
}

} // namespace

TEST(TransMidBars, BarsAtTheNominalLengthWriteNoTempoChange)
{
    TNotes notes;
    setBars(notes, { 0, 2 * Second, 4 * Second, 6 * Second });
    addNote(notes, 0, 6 * Second);
    const Converted converted(notes);
    EXPECT_EQ(converted.midi.QuarterDuration, 500000);
    EXPECT_EQ(converted.track(0), "");
    // 8B 20 is 11 * 128 + 32 = 1440.
    EXPECT_EQ(converted.track(1), "00 90 3C 7F 8B 20 80 3C 00"); // 1440 ticks = 3 bars
}

TEST(TransMidBars, ShorterBarsChangeTheTempoOnTheConductorTrack)
{
    // Two bars of two seconds, then bars of one second: 250000 us per quarter from tick 960.
    TNotes notes;
    setBars(notes, { 0, 2 * Second, 4 * Second, 5 * Second });
    addNote(notes, 0, Second);
    addNote(notes, 4 * Second + Second / 2, 6 * Second, MiddleC + 2);
    const Converted converted(notes);
    // The first two bars each last 480 ticks at 500000, so the third starts at tick 960 (87 40).
    // Its one second for four quarters gives 250000 = 0x03D090, stated again 480 ticks (83 60)
    // later. For note 2, 87 40 counts from the first note's off at 240, and 85 50 = 720.
    EXPECT_EQ(converted.midi.QuarterDuration, 500000);
    // The bar after a change that followed unchanged bars states its tempo again.
    EXPECT_EQ(converted.track(0), "87 40 FF 51 03 03 D0 90 83 60 FF 51 03 03 D0 90");
    // Note 2 at tick 960 + 240, its end at 960 + 960.
    EXPECT_EQ(converted.track(1), "00 90 3C 7F 81 70 80 3C 00 87 40 90 3E 7F 85 50 80 3E 00");
}

TEST(TransMidBars, ALongNoteAcrossATempoChangeEndsOnItsTick)
{
    // No event between the bar starts: every bar passed still enters the tempo map before
    // the note-off is timed.
    TNotes notes;
    setBars(notes, { 0, 2 * Second, 4 * Second, 5 * Second });
    addNote(notes, Second / 10, 5 * Second + 2 * Second / 5);
    const Converted converted(notes);
    // 0x18 is tick 24, and 8C 48 is 12 * 128 + 72 = 1608.
    EXPECT_EQ(converted.track(0), "87 40 FF 51 03 03 D0 90");
    // On at 2205 units = tick 24; off 1.4 s after the change at tick 960, at 240 per
    // minute: tick 960 + 672 = 1632, a delta of 1608.
    EXPECT_EQ(converted.track(1), "18 90 3C 7F 8C 48 80 3C 00");
}

TEST(TransMidBars, TempoChangesOnlyBeyondTwoPercent)
{
    const struct {
        TNoteTime secondBar;
        bool changes;
    } cases[] = {
        { 44100, false }, { 44900, false }, // +1.8%
        { 45000, true }, // +2.04%
        { 43300, false }, // -1.8%
        { 43200, true }, // -2.04%
    };
    for (const auto& c : cases) {
        TNotes notes;
        // The first and third bars last the nominal 44100 units; only the middle bar, c.secondBar
        // long, is measured against the 2% limit.
        setBars(notes, { 0, 2 * Second, 2 * Second + c.secondBar, 4 * Second + c.secondBar });
        addNote(notes, 0, 4 * Second + c.secondBar);
        const Converted converted(notes);
        // Only the presence of a tempo event on the conductor track is checked, not its value.
        EXPECT_EQ(converted.track(0).find("FF 51 03") != std::string::npos, c.changes)
            << c.secondBar << ": " << converted.track(0);
    }
}

TEST(TransMidBars, ShortFirstBarMergesIntoTheSecond)
{
    TNotes notes;
    setBars(notes, { 0, 5000, 2 * Second, 4 * Second });
    addNote(notes, 0, 4 * Second);
    // Without padding, the conversion removes the bar at 5000 from the document itself. The note's
    // end at 4 s is a delta of 960 (87 40).
    const Converted converted(notes, false);
    // The first bar now lasts two seconds: the tempo comes out at 120.
    EXPECT_EQ(converted.midi.QuarterDuration, 500000);
    EXPECT_EQ(converted.track(0), "");
    EXPECT_EQ(converted.track(1), "00 90 3C 7F 87 40 80 3C 00");
    EXPECT_EQ(notes.Bars.count(5000), 0u);
}

TEST(TransMidBars, ShortFirstBarIsPaddedWhenAsked)
{
    // The first bar (5000 units) is lengthened to the second bar's 44100 units by moving
    // every note and bar 39100 units later.
    TNotes notes;
    setBars(notes, { 0, 5000, 49100, 93200 });
    addNote(notes, 5000, 93200);
    const Converted converted(notes, true);
    EXPECT_EQ(converted.midi.QuarterDuration, 500000);
    EXPECT_EQ(converted.track(0), "");
    // 83 60 = 480 ticks is the moved start at 44100 units, and 87 40 = 960 ticks is the 88200-unit
    // length. The shift stays in the document after conversion.
    EXPECT_EQ(converted.track(1), "83 60 90 3C 7F 87 40 80 3C 00");
    EXPECT_EQ(notes.AllNotes[0]->GetBeginTime(), 44100u);
    EXPECT_EQ(notes.AllNotes[0]->GetEndTime(), 132300u);
    ASSERT_EQ(notes.Bars.size(), 3u);
    EXPECT_EQ(notes.Bars.begin()->first, 44100u);
    EXPECT_EQ(notes.Bars.begin()->second.Number, 1u);
}

TEST(TransMidBars, FirstBarSetsTheInitialTempo)
{
    // A first bar of three seconds in 4/4: 750000 us per quarter (80 per minute).
    TNotes notes;
    setBars(notes, { 0, 3 * Second, 6 * Second });
    addNote(notes, 0, 6 * Second);
    const Converted converted(notes);
    // The six-second note is eight quarters at this tempo, 960 ticks (87 40).
    EXPECT_EQ(converted.midi.QuarterDuration, 750000);
    EXPECT_EQ(converted.track(0), "");
    EXPECT_EQ(converted.track(1), "00 90 3C 7F 87 40 80 3C 00");
}

TEST(TransMidBars, BarsWithoutALengthAreIgnored)
{
    // A numerator of 0 gives bars no length; the notes keep the plain tempo.
    TNotes notes;
    notes.Numerator = 0;
    setBars(notes, { 0, Second, 2 * Second });
    addNote(notes, Second, 2 * Second);
    const Converted converted(notes);
    // The note at 1 s lands on tick 239, as with no bars at all.
    EXPECT_EQ(converted.track(1), "81 6F 90 3C 7F 81 70 80 3C 00");
    EXPECT_EQ(converted.track(0), "");
}
