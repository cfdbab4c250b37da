// Files written by the conversion, read back by two independent readers: Debian's midicsv
// and python3-mido. Both must accept every file, agree with each other, and find the notes,
// names and tempo the document holds, at the times the document gives them.

#include "MidiFileFixture.h"

#include "midifile/MidiNames.h"
#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct ReadNote {
    int track, channel, key, velocity;
    long onTick, offTick;
    double onSeconds = 0, offSeconds = 0;
    auto order() const { return std::tie(track, channel, key, onTick, offTick, velocity); }
    bool operator<(const ReadNote& o) const { return order() < o.order(); }
    bool operator==(const ReadNote& o) const { return order() == o.order(); }
};

struct ReadFile {
    int type = -1, tracks = -1, division = -1;
    std::map<int, std::string> names;
    std::string copyright;
    std::vector<std::pair<long, int>> tempos; // tick, microseconds per quarter
    std::vector<std::tuple<int, int, int, long>> programs; // track, channel, program, tick
    std::vector<ReadNote> notes;
    int fillers = 0;
};

std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    return fields;
}

ReadFile readWithMido(const std::string& path)
{
    int status = 0;
    const std::string output = runCommand(
        "/usr/bin/python3 " TAVI_SOURCE_DIR "/tests/midifile/read_midi.py '" + path + "' 2>&1",
        status);
    EXPECT_EQ(status, 0) << output;
    ReadFile file;
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = split(line, '\t');
        if (f[0] == "header") {
            file.type = std::stoi(f[1]);
            file.tracks = std::stoi(f[2]);
            file.division = std::stoi(f[3]);
        } else if (f[0] == "name") {
            file.names[std::stoi(f[1])] = f.size() > 2 ? f[2] : "";
        } else if (f[0] == "copyright") {
            file.copyright = f[1];
        } else if (f[0] == "tempo") {
            file.tempos.emplace_back(std::stol(f[1]), std::stoi(f[2]));
        } else if (f[0] == "program") {
            file.programs.emplace_back(
                std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stol(f[4]));
        } else if (f[0] == "note") {
            file.notes.push_back(
                { std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                    std::stol(f[5]), std::stol(f[6]), std::stod(f[7]), std::stod(f[8]) });
        } else if (f[0] == "fillers") {
            file.fillers = std::stoi(f[1]);
        }
    }
    return file;
}

std::string quotedText(const std::string& field)
{
    const std::size_t first = field.find('"');
    const std::size_t last = field.rfind('"');
    return first == std::string::npos || last <= first ? ""
                                                       : field.substr(first + 1, last - first - 1);
}

ReadFile readWithMidicsv(const std::string& path)
{
    int status = 0;
    const std::string errors = path + ".errors";
    const std::string output = runCommand("midicsv '" + path + "' 2>'" + errors + "'", status);
    EXPECT_EQ(status, 0);
    std::ifstream errorFile(errors);
    const std::string errorText((std::istreambuf_iterator<char>(errorFile)), {});
    EXPECT_EQ(errorText, "") << path;
    ReadFile file;
    std::map<std::tuple<int, int, int>, std::vector<std::pair<long, int>>> sounding;
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f = split(line, ',');
        for (std::string& field : f)
            field.erase(0, field.find_first_not_of(' '));
        const int track = std::stoi(f[0]) - 1; // midicsv counts tracks from 1
        const long tick = std::stol(f[1]);
        const std::string& type = f[2];
        if (type == "Header") {
            file.type = std::stoi(f[3]);
            file.tracks = std::stoi(f[4]);
            file.division = std::stoi(f[5]);
        } else if (type == "Title_t") {
            file.names[track] = quotedText(line);
        } else if (type == "Copyright_t") {
            file.copyright = quotedText(line);
        } else if (type == "Text_t" && quotedText(line).empty()) {
            ++file.fillers;
        } else if (type == "Tempo") {
            file.tempos.emplace_back(tick, std::stoi(f[3]));
        } else if (type == "Program_c") {
            file.programs.emplace_back(track, std::stoi(f[3]) + 1, std::stoi(f[4]), tick);
        } else if (type == "Note_on_c" || type == "Note_off_c") {
            const int channel = std::stoi(f[3]) + 1;
            const int key = std::stoi(f[4]);
            const int velocity = std::stoi(f[5]);
            auto& queue = sounding[{ track, channel, key }];
            if (type == "Note_on_c" && velocity > 0) {
                queue.emplace_back(tick, velocity);
            } else if (!queue.empty()) {
                file.notes.push_back(
                    { track, channel, key, queue.front().second, queue.front().first, tick });
                queue.erase(queue.begin());
            } else {
                ADD_FAILURE() << "note-off without note-on: " << line;
            }
        }
    }
    std::stable_sort(file.tempos.begin(), file.tempos.end());
    return file;
}

struct Expected {
    int tracks;
    std::map<int, std::string> names;
    std::string copyright;
    int firstTempo = 500000;
    double tickSeconds; // one tick at the slowest tempo of the file
};

// Writes the document's file, reads it with both readers and checks what they found.
ReadFile roundTrip(const TNotes& notes, const std::string& name, const Expected& expected)
{
    const std::string path = scratchFolder("readers-" + name) + "/" + name + ".mid";
    writeFile(path, convertToFile(notes));
    ReadFile mido = readWithMido(path);
    ReadFile csv = readWithMidicsv(path);

    for (const ReadFile* file : { &mido, &csv }) {
        const char* reader = file == &mido ? "mido" : "midicsv";
        EXPECT_EQ(file->type, 1) << reader;
        EXPECT_EQ(file->tracks, expected.tracks) << reader;
        EXPECT_EQ(file->division, 120) << reader;
        EXPECT_EQ(file->names, expected.names) << reader;
        EXPECT_EQ(file->copyright, expected.copyright) << reader;
        EXPECT_EQ(file->fillers, 0) << reader;
        EXPECT_FALSE(file->tempos.empty()) << reader;
        if (!file->tempos.empty()) {
            EXPECT_EQ(file->tempos[0], std::make_pair(0L, expected.firstTempo)) << reader;
        }
    }
    // The two readers agree on every event.
    EXPECT_EQ(mido.tempos, csv.tempos);
    EXPECT_EQ(mido.programs, csv.programs);
    std::vector<ReadNote> midoNotes = mido.notes;
    std::vector<ReadNote> csvNotes = csv.notes;
    std::sort(midoNotes.begin(), midoNotes.end());
    std::sort(csvNotes.begin(), csvNotes.end());
    EXPECT_TRUE(midoNotes == csvNotes) << name;

    // Every exported note of the document sounds where the document says.
    std::vector<ReadNote> wanted;
    for (const TNote* note : notes.AllNotes) {
        if (!note->IsExportable() || note->Channel < 1 || note->Channel > 16 || note->Key > 103)
            continue;
        wanted.push_back({ note->Track, note->Channel, note->Key + 24, note->GetMidiVelocity(), 0,
            0, note->GetBeginTime() / 22050.0, note->GetEndTime() / 22050.0 });
    }
    const auto byTime = [](const ReadNote& a, const ReadNote& b) {
        return std::tie(a.track, a.channel, a.key, a.onSeconds)
            < std::tie(b.track, b.channel, b.key, b.onSeconds);
    };
    std::sort(wanted.begin(), wanted.end(), byTime);
    std::sort(midoNotes.begin(), midoNotes.end(), byTime);
    // Ticks of the same note agree, so mido's seconds stand for both readers.
    std::vector<ReadNote> timed = mido.notes;
    std::sort(timed.begin(), timed.end(), byTime);
    EXPECT_EQ(timed.size(), wanted.size()) << name;
    for (std::size_t i = 0; i < std::min(timed.size(), wanted.size()); ++i) {
        const ReadNote& got = timed[i];
        const ReadNote& want = wanted[i];
        if (std::tie(got.track, got.channel, got.key, got.velocity)
            != std::tie(want.track, want.channel, want.key, want.velocity)) {
            ADD_FAILURE() << name << ": note " << i << " is track " << got.track << " channel "
                          << got.channel << " key " << got.key << " velocity " << got.velocity
                          << ", want " << want.track << " " << want.channel << " " << want.key
                          << " " << want.velocity;
            break;
        }
        // Times are cut to whole ticks.
        const double tolerance = expected.tickSeconds * 1.001;
        EXPECT_NEAR(got.onSeconds, want.onSeconds, tolerance) << name << " " << i;
        EXPECT_NEAR(got.offSeconds, want.offSeconds, tolerance) << name << " " << i;
    }
    return mido;
}

constexpr TNoteTime Second = 22050;
constexpr double TickAt120 = 0.5 / 120;

} // namespace

TEST(MidiReaders, EmptyDocument)
{
    TNotes notes;
    notes.Copyright = CopyrightMsg;
    const ReadFile file = roundTrip(notes, "empty", { 1, {}, CopyrightMsg, 500000, TickAt120 });
    EXPECT_TRUE(file.notes.empty());
}

TEST(MidiReaders, OneNote)
{
    TNotes notes;
    notes.Copyright = CopyrightMsg;
    notes.InsertNote(Second, 2 * Second, 36, 0, 255, 1, 1);
    const ReadFile file = roundTrip(notes, "one-note", { 2, {}, CopyrightMsg, 500000, TickAt120 });
    ASSERT_EQ(file.notes.size(), 1u);
    EXPECT_EQ(file.notes[0].onTick, 239);
    EXPECT_EQ(file.notes[0].offTick, 479);
}

TEST(MidiReaders, ManyTracksWithLongNames)
{
    TNotes notes;
    notes.Copyright = std::string(300, 'C'); // cut to 255 bytes
    std::map<int, std::string> names;
    const int tracks[] = { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 127, 128, 130, 200, 254, 255 };
    int i = 0;
    for (int track : tracks) {
        notes.InsertNote(i * 3000, i * 3000 + 40000, 30 + i, -i * 100, 255, std::uint8_t(track),
            std::uint8_t(i % 16 + 1));
        ++i;
    }
    notes.Tracks[5].Name = "Five";
    notes.Tracks[130].Name = std::string(200, 'n'); // a two-byte text length
    notes.Tracks[255].Name = "Last";
    names = { { 5, "Five" }, { 130, std::string(200, 'n') }, { 255, "Last" } };
    roundTrip(notes, "many-tracks", { 256, names, std::string(255, 'C'), 500000, TickAt120 });
}

TEST(MidiReaders, SixteenChannelsWithPrograms)
{
    TNotes notes;
    notes.Tempo = 100.0;
    for (int c = 1; c <= 16; ++c) {
        for (int n = 0; n < 6; ++n) {
            const TNoteTime begin = TNoteTime(n * Second + c * 700);
            notes.InsertNote(begin, begin + Second / 2 + c * 50, std::uint8_t(24 + c * 3 + n),
                TSimpleNote::VolumeOfVelocity(20 + c * 6), std::uint8_t(n < 3 ? c : c + 40),
                std::uint8_t(1 + c % 4), std::uint8_t(c));
        }
    }
    const ReadFile file = roundTrip(notes, "channels", { 5, {}, "", 600000, 0.6 / 120 });
    // One change per channel and program: three notes share each.
    EXPECT_EQ(file.programs.size(), 32u);
}

TEST(MidiReaders, BarsWithTempoChanges)
{
    // Bars of 2 s, 2 s, 1 s, 1 s, 1.5 s, 3 s: the tempo map follows them.
    TNotes notes;
    const TNoteTime bars[] = { 0, 2 * Second, 4 * Second, 5 * Second, 6 * Second,
        6 * Second + 3 * Second / 2, 10 * Second + Second / 2 };
    for (TNoteTime start : bars)
        notes.Bars.InsertBar(TBar(start, TBarInfo { 0, 4 }));
    for (int n = 0; n < 20; ++n) {
        const TNoteTime begin = TNoteTime(n * Second / 2);
        notes.InsertNote(begin, begin + Second / 3, std::uint8_t(36 + n % 12), 0, 255, 1, 1);
    }
    notes.InsertNote(Second / 10, 9 * Second, 20, 0, 255, 2, 2); // across every change
    const ReadFile file = roundTrip(notes, "bars", { 3, {}, "", 500000, 0.5 / 120 });
    EXPECT_GE(file.tempos.size(), 3u);
}

TEST(MidiReaders, LongPiece)
{
    // Ten thousand notes over more than 20 minutes at an uneven tempo, with pauses long
    // enough for three-byte delays.
    TNotes notes;
    notes.Tempo = 97.3;
    notes.Copyright = CopyrightMsg;
    unsigned seed = 12345;
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 4) % range;
    };
    TNoteTime time[17] = {};
    for (int i = 0; i < 10000; ++i) {
        const int channel = 1 + int(next(16));
        time[channel] += 200 + next(i % 50 == 0 ? 6000000 : 20000);
        const TNoteTime length = 1 + next(15000);
        notes.InsertNote(time[channel], time[channel] + length, std::uint8_t(next(84)),
            TSimpleNote::VolumeOfVelocity(1 + int(next(127))), 255, std::uint8_t(1 + channel % 3),
            std::uint8_t(channel));
        time[channel] += length;
    }
    ASSERT_GT(notes.GetEndTime(), 20u * 60 * Second);
    const ReadFile file = roundTrip(notes, "long", { 4, {}, CopyrightMsg, 616650, 0.61665 / 120 });
    EXPECT_EQ(file.notes.size(), 10000u);
}
