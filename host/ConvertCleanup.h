#pragma once

#include "cleanup/CleanNote.h"

#include <set>
#include <string>

class CommandLine;
struct AudioToMidiResult;

// The clean-up stage of tavi convert: its options, their help text, and the step between the
// plug-in's notes and the written file.

// The value options and the flag options the clean-up adds to a command.
const std::set<std::string>& cleanupValueOptions();
const std::set<std::string>& cleanupFlagOptions();
// The options' part of the command's --help.
extern const char* const kCleanupHelp;

// Whether the clean-up runs for this command line (not with --raw).
bool cleanupWanted(const CommandLine& line);
// The settings the command line asks for. UsageError for a value that is not entirely a
// number in range (or "off" where a rule can be switched off), for clean-up options beside
// --raw, and for --max-velocity beside --velocity.
CleanupSettings cleanupSettingsFrom(const CommandLine& line);

// Replaces the result's notes with the cleaned-up notes, using the levels it carries.
void cleanUpResult(AudioToMidiResult& result, const CleanupSettings& settings);
