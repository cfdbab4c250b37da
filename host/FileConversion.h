#pragma once

#include "host/AudioToMidi.h"
#include "host/ConvertCleanup.h"

#include <string>

// Everything that decides how one recording becomes a MIDI file. A batch hands the same
// options to every file.
struct ConversionOptions {
    AudioToMidiSettings audio; // the plug-in, its parameters, recording and device output
    ConvertCleanup cleanup; // what becomes of the plug-in's notes before they are written
};

// Throws UsageError when the MIDI file, the plug-in's recording or the picture would overwrite
// the input or one another (compared by where they lead, not by how they are spelt).
void checkConversionOutputs(
    const std::string& inputPath, const std::string& outputPath, const ConversionOptions& options);

// Converts one recording: streams inputPath through the plug-in, cleans its notes up as
// options.cleanup says and, when outputPath is not empty, writes the notes there as a Standard MIDI
// File (replaced only once complete; see writeNotesMidiFile). Answers the notes, also for the CSV
// and the summary. Throws UsageError as checkConversionOutputs does, and HostError for input that
// cannot be converted, a plug-in that cannot be used and a MIDI file that cannot be written.
// Any thread; the plug-in is loaded and unloaded on it.
AudioToMidiResult convertFile(
    const std::string& inputPath, const std::string& outputPath, const ConversionOptions& options);
