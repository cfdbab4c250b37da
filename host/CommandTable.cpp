#include "host/Command.h"

// Every subcommand, one line each (with its declaration). Keep them in the order that
// "tavi --help" lists them.
int runInfoCommand(const std::vector<std::string>& args);
int runRunCommand(const std::vector<std::string>& args);
int runConvertCommand(const std::vector<std::string>& args);
int runNotesDumpCommand(const std::vector<std::string>& args);
int runNotesToMidiCommand(const std::vector<std::string>& args);
int runDevicesCommand(const std::vector<std::string>& args);
int runEditorCommand(const std::vector<std::string>& args);
int runEditorCommand(const std::vector<std::string>& args);

const Command commandTable[] = {
    { "info", "describe a VST 2 plug-in: identity, channels, flags, parameters", runInfoCommand },
    { "run", "stream an audio file through a plug-in, optionally writing its output",
        runRunCommand },
    { "convert", "turn a recording into a MIDI file (or CSV) with the TAVI plug-in",
        runConvertCommand },
    { "notes-dump", "print a notes file: header, tracks, bars and every note",
        runNotesDumpCommand },
    { "notes-to-midi", "convert a notes file into a Standard MIDI File", runNotesToMidiCommand },
    { "devices", "list the MIDI devices (JACK MIDI inputs) for --midi-device", runDevicesCommand },
    { "editor", "open the plug-in's own editor in a window, optionally while audio plays",
        runEditorCommand },
    { nullptr, nullptr, nullptr },
};
