#pragma once

#include "host/FileConversion.h"

#include <cstdio>
#include <string>
#include <vector>

// `tavi convert A.wav B.flac ... -o OUTDIR/`: many recordings, one MIDI file each, converted
// in parallel. Each file is converted in a child process of its own, so that files never
// share a plug-in's state and a file that fails (or crashes the plug-in) leaves the others
// to finish.

struct BatchFile {
    std::string input;
    std::string output; // OUTDIR/<input's name without extension>.mid
};

// The output of every input in `folder`. Throws UsageError when two inputs would write the
// same file or an output would overwrite an input. Main thread.
std::vector<BatchFile> planBatch(const std::vector<std::string>& inputs, const std::string& folder);

// The processors this process may run on.
int availableCores();

struct BatchSummary {
    int converted = 0;
    int failed = 0;
    std::size_t notes = 0;
    double audioSeconds = 0; // length of the recordings converted
    double elapsedSeconds = 0;
};

// Converts every file, `jobs` at a time. While it runs, one progress line on `progress` (when
// not null) is rewritten in place; each failure is reported on stderr as it happens, one line
// naming the input and the reason. Main thread, which must not have started other threads
// (the children are forked from it).
BatchSummary convertBatch(const std::vector<BatchFile>& files, const ConversionOptions& options,
    int jobs, std::FILE* progress);
