// The note document: inserting notes (in time order, the recording's case, and in random
// order), copying a document, and writing and reading the notes format through a 64 KiB
// file stream.

#include "notes/TFStream.h"
#include "notes/TNotes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct NoteSpec {
    TNoteTime begin, end;
    std::uint8_t key;
};

// Short overlapping notes as a recording makes them: a new note every 20 ms, each 100 ms
// long, so about five sound at any time, spread over two octaves.
std::vector<NoteSpec> RecordingLike(int count)
{
    std::vector<NoteSpec> specs;
    specs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        TNoteTime begin = TNoteTime(i) * 441;
        specs.push_back({ begin, begin + 2205, std::uint8_t(24 + (i * 7) % 24) });
    }
    return specs;
}

void Fill(TNotes& notes, const std::vector<NoteSpec>& specs)
{
    for (const NoteSpec& s : specs)
        notes.InsertNote(s.begin, s.end, s.key, -624, 255, 1, 1);
}

void BM_InsertInTimeOrder(benchmark::State& state)
{
    const auto specs = RecordingLike(int(state.range(0)));
    for (auto _ : state) {
        TNotes notes;
        Fill(notes, specs);
        benchmark::DoNotOptimize(notes.AllNotes.data());
        state.PauseTiming();
        notes.ClearAll(); // deleting is not what is measured
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertInTimeOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsertInRandomOrder(benchmark::State& state)
{
    auto specs = RecordingLike(int(state.range(0)));
    std::shuffle(specs.begin(), specs.end(), std::mt19937(7));
    for (auto _ : state) {
        TNotes notes;
        Fill(notes, specs);
        benchmark::DoNotOptimize(notes.AllNotes.data());
        state.PauseTiming();
        notes.ClearAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Every insert renumbers the notes after it (MapPos is an index), so random order is
// quadratic: two sizes show the trend without a run of minutes.
BENCHMARK(BM_InsertInRandomOrder)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CopyFrom(benchmark::State& state)
{
    TNotes source;
    Fill(source, RecordingLike(int(state.range(0))));
    for (auto _ : state) {
        TNotes copy;
        copy.CopyFrom(source);
        benchmark::DoNotOptimize(copy.AllNotes.data());
        state.PauseTiming();
        copy.ClearAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyFrom)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string ScratchFile()
{
    return "/tmp/bench_notes_" + std::to_string(::getpid()) + ".tnotes";
}

void BM_WriteNotesFile(benchmark::State& state)
{
    TNotes notes;
    Fill(notes, RecordingLike(int(state.range(0))));
    const std::string path = ScratchFile();
    long long bytes = 0;
    for (auto _ : state) {
        TFStream stream(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary, 0x10000);
        notes.WriteTo(stream);
        bytes = stream.GetPos();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteNotesFile)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadNotesFile(benchmark::State& state)
{
    const std::string path = ScratchFile();
    {
        TNotes notes;
        Fill(notes, RecordingLike(int(state.range(0))));
        std::string error;
        if (!TFStream::Save(path.c_str(), notes, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    long long bytes = 0;
    for (auto _ : state) {
        TNotes notes;
        TFStream stream(path.c_str(), std::ios::in | std::ios::binary, 0x10000);
        notes.ReadFrom(stream);
        bytes = stream.GetPos();
        state.PauseTiming();
        notes.ClearAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadNotesFile)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
