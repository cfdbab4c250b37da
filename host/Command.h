#pragma once

#include <string>
#include <vector>

// One subcommand of tavi. Each lives in its own file (<Name>Command.cpp) and has one line
// in the table of CommandTable.cpp. run answers the exit status (0 success); it throws
// UsageError for a wrong command line (exit 2) and HostError for a failure (exit 1). It
// prints its own --help text when asked.
struct Command {
    const char* name;
    const char* summary; // one line for "tavi --help"
    int (*run)(const std::vector<std::string>& args);
};

// The table, ended by an entry with a null name.
extern const Command commandTable[];
