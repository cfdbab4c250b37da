#pragma once

#include "cleanup/CleanupSettings.h"
#include "core/ParameterTable.h"

#include <cstddef>
#include <set>
#include <string>

class CommandLine;
struct AudioToMidiResult;
struct DecodedStart;

// The clean-up stage of tavi convert: its options, their help text, and the step between the
// plug-in's notes and the written file.

// The value options and the flag options the clean-up adds to a command.
const std::set<std::string>& cleanupValueOptions();
const std::set<std::string>& cleanupFlagOptions();
// The options' part of the command's --help.
extern const char* const kCleanupHelp;

struct AudioToMidiSettings;

// What the command line asks of the clean-up.
struct ConvertCleanup {
    bool on = true; // not with --raw
    // --live: the notes as a DAW that plays the plug-in gets them (see AudioToMidiSettings).
    bool live = false;
    // The recording is brought to this peak level (dBFS) before the plug-in hears it, so
    // that the plug-in's sensitivity counts from the loudest sound of the recording.
    bool normalize = true;
    double peakDb = -1.0;
    // How far the plug-in's clean-up may look ahead: a file has no hurry, so as far as it can.
    double lookAheadMs = kMaxLookAheadMs;
    CleanupSettings rules;
};

// The clean-up the command line asks for. UsageError for a value that is not entirely a
// number in range (or "off" where a rule can be switched off), for clean-up options beside
// --raw, and for --max-velocity beside --velocity.
ConvertCleanup convertCleanupFrom(const CommandLine& line);

// convertAudioToNotes with the clean-up: reads the input once for its peak and sets the input
// gain, switches the plug-in's live clean-up on with the look-ahead and rules asked for, and
// brings the loudest note to the velocity asked for. With the clean-up off (--raw) the
// plug-in's clean-up is switched off and its notes are written as they come. Throws as
// convertAudioToNotes does. Any thread.
AudioToMidiResult convertWithCleanup(
    const std::string& inputPath, AudioToMidiSettings settings, const ConvertCleanup& cleanup);

// The gain that brings the loudest sample of the file (of any channel) to `peakDb` dBFS, at
// most kMaxNormalizingGain (40 dB); 1 for a silent file. The file is read once for its peak
// (unless a floating-point file's header carries it); with `start`, the first mono samples of
// a compressed file (AudioFileReader::compressed), up to `keep`, stay decoded there for the
// conversion. Throws HostError for a file that cannot be read.
constexpr double kMaxNormalizingGain = 100.0;
float normalizingGain(
    const std::string& path, double peakDb, DecodedStart* start = nullptr, std::size_t keep = 0);

// How many samples the normalizing pass keeps decoded for the conversion: 128 MB, about 12
// minutes at 44.1 kHz. The rest of a longer file is decoded a second time.
constexpr std::size_t kDecodedAhead = std::size_t { 32 } << 20;
