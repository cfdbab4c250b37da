// Speed of the MIDI export: a document of 100,000 notes on 16 channels and 4 tracks converted
// to Standard MIDI File bytes. Reported as notes per second (items_per_second).

#include "midifile/TransMid.h"
#include "midifile/hmid.h"
#include "notes/TFStream.h"
#include "notes/TMemStream.h"
#include "notes/TNotes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int NoteCount = 100000;

// Notes 1/20 s apart, each sounding 1/4 s, so about five overlap; channels and tracks in turn.
void fillDocument(TNotes& notes, bool withBars)
{
    notes.Copyright = "Created with TAVI VST plugin";
    for (int i = 0; i < NoteCount; ++i) {
        const TNoteTime begin = TNoteTime(i) * 1102;
        const int channel = i % 16 + 1;
        notes.InsertNote(begin, begin + 5512, std::uint8_t(12 + (i * 7) % 72), -(i % 40) * 50,
            std::uint8_t(channel * 3), std::uint8_t(i % 4 + 1), std::uint8_t(channel));
    }
    if (withBars) {
        // Bars of about two seconds that wander around the nominal length.
        TNoteTime start = 0;
        for (TNoteTime n = 0; start < notes.GetEndTime(); ++n) {
            notes.Bars.InsertBar(TBar(start, TBarInfo { 0, 4 }));
            start += 44100 + TNoteTime((n * 2654435761u) % 3000);
        }
    }
}

const TNotes& document(bool withBars)
{
    static TNotes plain;
    static TNotes barred;
    TNotes& notes = withBars ? barred : plain;
    if (notes.AllNotes.empty())
        fillDocument(notes, withBars);
    return notes;
}

void BM_TransmidMemStream(benchmark::State& state)
{
    const TNotes& notes = document(state.range(0) != 0);
    std::vector<char> bytes;
    for (auto _ : state) {
        bytes.clear();
        TMemStream stream(bytes);
        Notes::transmid(notes, stream, true);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * NoteCount);
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_TransmidMemStream)->Arg(0)->Arg(1)->ArgName("bars")->Unit(benchmark::kMillisecond);

void BM_TransmidFileStream(benchmark::State& state)
{
    const TNotes& notes = document(state.range(0) != 0);
    const std::string path
        = (std::filesystem::temp_directory_path() / "tavi_bench_midifile.mid").string();
    for (auto _ : state) {
        TFStream stream(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc, 0x10000);
        Notes::transmid(notes, stream, true);
        if (!stream.Close())
            state.SkipWithError("writing the file failed");
    }
    state.SetItemsProcessed(state.iterations() * NoteCount);
    std::filesystem::remove(path);
}
BENCHMARK(BM_TransmidFileStream)->Arg(0)->Arg(1)->ArgName("bars")->Unit(benchmark::kMillisecond);

// The conversion and file building alone, without the private copy of the document that
// Notes::transmid makes (a document without bars is not changed by the conversion).
void BM_TransMidWithoutCopy(benchmark::State& state)
{
    TNotes& notes = const_cast<TNotes&>(document(false));
    std::vector<char> bytes;
    for (auto _ : state) {
        hmid midi;
        const TransMid<TNotes> conversion(notes, midi, true);
        bytes.clear();
        TMemStream stream(bytes);
        midi.buildMidi(stream);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * NoteCount);
}
BENCHMARK(BM_TransMidWithoutCopy)->Unit(benchmark::kMillisecond);

// The private copy alone.
void BM_DocumentCopy(benchmark::State& state)
{
    const TNotes& notes = document(false);
    for (auto _ : state) {
        TNotes work;
        work.CopyFrom(notes);
        benchmark::DoNotOptimize(work.AllNotes.data());
    }
    state.SetItemsProcessed(state.iterations() * NoteCount);
}
BENCHMARK(BM_DocumentCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
