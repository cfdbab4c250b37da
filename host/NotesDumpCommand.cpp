// tavi notes-dump: prints a notes file (the note document's own format) as text.

#include "notes/BankNotes.h"
#include "host/CommandLine.h"
#include "host/HostError.h"
#include "notes/NoteTime.h"
#include "notes/TFStream.h"
#include "notes/TNotes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kHelp = R"(Usage: tavi notes-dump FILE.tnotes

Reads a notes file and prints its header (copyright, tempo, time and key signature), its
track table, its bars and one line per note in time order:

  begin, end    note time (22050 units per second) and seconds
  key           MIDI note number
  velocity      MIDI velocity 0..127 of the note's volume
  program       General MIDI program 0..127, or "-" for none
  track         track 1..255
  channel       MIDI channel (1..16 are exported to MIDI files)
  flags         enabled, marked, excluded, skipped

Options:
  --help   show this text
)";

double seconds(TNoteTime t) { return static_cast<double>(t) / NoteTimeRate; }

std::string flagNames(const TNoteFlags& note)
{
    std::string names;
    auto add = [&](bool on, const char* name) {
        if (on)
            names += (names.empty() ? "" : ",") + std::string(name);
    };
    add(note.IsEnabled(), "enabled");
    add(note.IsMarked(), "marked");
    add(note.IsExcluded(), "excluded");
    add(note.IsSkipped(), "skipped");
    return names.empty() ? "-" : names;
}

void printDocument(const TNotes& notes)
{
    std::printf("Copyright:       \"%s\"\n", notes.Copyright.c_str());
    std::printf("Tempo:           %g quarter notes per minute\n", notes.Tempo);
    if (notes.DenominatorPower < 16)
        std::printf("Time signature:  %u/%u\n", unsigned(notes.Numerator),
            1u << notes.DenominatorPower);
    else
        std::printf("Time signature:  %u/2^%u\n", unsigned(notes.Numerator),
            unsigned(notes.DenominatorPower));
    std::printf("Key signature:   %d %s, %s\n", notes.KeySharps < 0 ? -int(notes.KeySharps) : int(notes.KeySharps),
        notes.KeySharps < 0 ? "flats" : "sharps", notes.KeyMinor ? "minor" : "major");

    std::printf("Tracks:          %zu\n", notes.Tracks.size());
    for (std::size_t i = 0; i < notes.Tracks.size(); ++i)
        std::printf("  %3zu  %5d notes  \"%s\"\n", i, int(notes.Tracks[i].NoteCount),
            notes.Tracks[i].Name.c_str());

    std::printf("Bars:            %zu\n", notes.Bars.size());
    for (const auto& [start, info] : notes.Bars)
        std::printf("  %10u (%10.3f s)  bar %u, %u beats\n", unsigned(start), seconds(start),
            unsigned(info.Number), unsigned(info.Beats));

    std::printf("Notes:           %zu\n", notes.AllNotes.size());
    if (notes.AllNotes.empty())
        return;
    std::printf("  %10s %11s %10s %11s %4s %8s %7s %5s %7s  %s\n", "begin", "(s)", "end", "(s)",
        "key", "velocity", "program", "track", "channel", "flags");
    for (const TNote* note : notes.AllNotes) {
        const std::string program
            = note->Program < 128 ? std::to_string(unsigned(note->Program)) : std::string("-");
        std::printf("  %10u %11.3f %10u %11.3f %4u %8d %7s %5u %7u  %s\n",
            unsigned(note->GetBeginTime()), seconds(note->GetBeginTime()),
            unsigned(note->GetEndTime()), seconds(note->GetEndTime()),
            unsigned((note->Key + kFirstBankKey) & 0xFF), note->GetMidiVelocity(), program.c_str(),
            unsigned(note->Track), unsigned(note->Channel), flagNames(*note).c_str());
    }
}

} // namespace

int runNotesDumpCommand(const std::vector<std::string>& args)
{
    const CommandLine line(args, {});
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(1, 1);
    const std::string& path = line.positional()[0];

    TNotes notes;
    std::string error;
    if (!TFStream::Load(path.c_str(), notes, error))
        throw HostError(error);
    std::printf("File:            %s\n", path.c_str());
    printDocument(notes);
    return 0;
}
