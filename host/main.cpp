// tavi: a command-line VST 2 host. Loads a plug-in (by default the TAVI bundle it was built
// with) and runs one subcommand; see "tavi --help".

#include "host/Command.h"
#include "host/HostError.h"

#include "TaviVersion.h"

#include <cerrno>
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
    std::fprintf(out,
        "\nRun 'tavi COMMAND --help' for the options of a command. 'tavi --version' and\n"
        "'tavi COMMAND --version' print the version.\n\n"
        "Without --plugin, commands load the TAVI plug-in from the first of: the bundle\n"
        "beside tavi (TAVI.vst in the build folder), the bundle an install put in\n"
        "../lib/vst from tavi's folder (/usr/lib/vst for /usr/bin/tavi), the bundle in each\n"
        "folder of VST_PATH, and ~/.vst/TAVI.vst.\n");
}

// The version the plug-in reports to hosts and the package carries.
void printVersion()
{
    std::printf("tavi %s\n", TAVI_VERSION_STRING);
}

// "--version" anywhere among the options (before a "--" that ends them) asks for the version
// instead of running the command, as "--help" asks for the help text.
bool versionRequested(char** first, char** last)
{
    for (char** arg = first; arg != last; ++arg) {
        if (std::strcmp(*arg, "--") == 0)
            return false;
        if (std::strcmp(*arg, "--version") == 0)
            return true;
    }
    return false;
}

// What a command prints is its result: a failed write of it (a full disk, a closed pipe) is
// a failure of the command. Answers the exit status.
int finishOutput(int status, const std::string& who)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno != 0 ? errno : EIO;
        std::fprintf(
            stderr, "%s: cannot write the output: %s\n", who.c_str(), std::strerror(error));
        return 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--version") {
        printVersion();
        return finishOutput(0, "tavi");
    }
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return finishOutput(0, "tavi");
    }
    const Command* command = commandTable;
    while (command->name && name != command->name)
        ++command;
    if (!command->name) {
        std::fprintf(stderr, "tavi: unknown command '%s'\n", name.c_str());
        std::fprintf(stderr, "Run 'tavi --help' for the list of commands.\n");
        return 2;
    }

    if (versionRequested(argv + 2, argv + argc)) {
        printVersion();
        return finishOutput(0, std::string("tavi ") + command->name);
    }

    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return finishOutput(command->run(args), std::string("tavi ") + command->name);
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
