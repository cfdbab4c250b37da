// tavi: a command-line VST 2 host. Loads a plug-in (by default the TAVI bundle it was built
// with) and runs one subcommand; see "tavi --help".

#include "host/Command.h"
#include "host/HostError.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

void printUsage(std::FILE* out)
{
    std::fprintf(out, "Usage: tavi COMMAND [OPTIONS]\n\nA command-line VST 2 host for the TAVI "
                      "audio-to-MIDI plug-in and other\nLinux VST 2 plug-ins.\n\nCommands:\n");
    for (const Command* command = commandTable; command->name; ++command)
        std::fprintf(out, "  %-14s %s\n", command->name, command->summary);
    std::fprintf(out, "\nRun 'tavi COMMAND --help' for the options of a command.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return 0;
    }
    const Command* command = commandTable;
    while (command->name && name != command->name)
        ++command;
    if (!command->name) {
        std::fprintf(stderr, "tavi: unknown command '%s'\n", name.c_str());
        std::fprintf(stderr, "Run 'tavi --help' for the list of commands.\n");
        return 2;
    }

    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return command->run(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tavi %s: %s\n", command->name, error.what());
        std::fprintf(stderr, "Run 'tavi %s --help' for usage.\n", command->name);
        return 2;
    } catch (const HostError& error) {
        std::fprintf(stderr, "tavi %s: %s\n", command->name, error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavi %s: %s\n", command->name, error.what());
        return 1;
    }
}
