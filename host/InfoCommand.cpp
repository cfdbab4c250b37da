// tavi info: what a VST 2 plug-in says about itself.

#include "core/ParameterTable.h"
#include "core/SampleRates.h"
#include "host/CommandLine.h"
#include "host/DefaultPlugin.h"
#include "host/JackMessages.h"
#include "host/PluginHost.h"
#include "routing/MIDIUtil.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kHelp = R"(Usage: tavi info [--plugin PATH]

Loads a VST 2 plug-in and prints its name, vendor, product, version, category, unique ID,
inputs, outputs, flags, and every parameter with its name, label, value and display text.
For the TAVI plug-in each parameter also shows the range and start value a user sees (the
same as the LV2 plug-in's control ports), and the MIDI Out Device the JACK MIDI input its
number names now (tavi devices lists them all).

Options:
  --plugin PATH   the plug-in's shared object (default: the TAVI plug-in; see tavi --help)
  --help          show this text
)";

const char* categoryName(VstIntPtr category)
{
    static const char* const names[]
        = { "unknown", "effect", "synth", "analysis", "mastering", "spatializer", "room effect",
              "surround effect", "restoration", "offline process", "shell", "generator" };
    if (category >= 0 && category < static_cast<VstIntPtr>(std::size(names)))
        return names[category];
    return "other";
}

std::string fourCharacters(VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string flagNames(VstInt32 flags)
{
    static const struct {
        VstInt32 bit;
        const char* name;
    } known[] = {
        { effFlagsHasEditor, "editor" },
        { effFlagsHasClip, "clip" },
        { effFlagsHasVu, "vu" },
        { effFlagsCanMono, "can-mono" },
        { effFlagsCanReplacing, "can-replacing" },
        { effFlagsProgramChunks, "program-chunks" },
        { effFlagsIsSynth, "synth" },
        { effFlagsNoSoundInStop, "no-sound-in-stop" },
    };
    std::string text;
    for (const auto& flag : known) {
        if (flags & flag.bit)
            text += (text.empty() ? "" : ", ") + std::string(flag.name);
    }
    return text.empty() ? "none" : text;
}

// The user's range of a TAVI parameter, its unit and start value: "-40..0 dB, start -35".
std::string userRange(int index)
{
    const TaviParameter* p = findParameter(index);
    if (!p)
        return "";
    char text[96];
    if (p->kind == ParamKind::Toggle) {
        std::snprintf(
            text, sizeof text, "off/on, start %s", userDefault(*p) != 0.0f ? "on" : "off");
        return text;
    }
    const char* unit = "";
    if (p->unit == ParamUnit::Decibels)
        unit = " dB";
    else if (p->unit == ParamUnit::Milliseconds)
        unit = " ms";
    std::snprintf(text, sizeof text, "%g..%g%s, start %g", static_cast<double>(p->minimum),
        static_cast<double>(p->maximum), unit, static_cast<double>(userDefault(*p)));
    return text;
}

// The line under a TAVI parameter whose number has a name, and for the MIDI device the input
// the present value plays on, asked of JACK now:
// "0 = First JACK MIDI input; 0 now plays on fluidsynth:midi_00 (see tavi devices)".
std::string valueNames(int index, float value)
{
    const TaviParameter* p = findParameter(index);
    if (!p || !p->namedValueName)
        return "";
    std::string text = std::to_string(static_cast<int>(p->namedValue)) + " = " + p->namedValueName;
    if (index == kParamDevice) {
        keepJackMessagesQuiet();
        const std::vector<std::string> names = MIDIUtil::getDeviceNames();
        const float number = toUserValue(*p, value); // NaN and below 0 mean the first
        const std::size_t device = number > 0.0f ? static_cast<std::size_t>(number) : 0;
        text += "; " + std::to_string(device)
            + (device < names.size() ? " now plays on " + names[device]
                                     : " names no JACK MIDI input now")
            + " (see tavi devices)";
    }
    return text;
}

} // namespace

int runInfoCommand(const std::vector<std::string>& args)
{
    const CommandLine line(args, { "plugin" });
    if (line.helpRequested()) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    line.expectPositional(0, 0);

    PluginHost host(line.value("plugin", defaultPluginPath()), static_cast<float>(kFallbackSampleRate), 512);
    const AEffect* effect = host.effect();

    std::printf("Plug-in:      %s\n", host.path().c_str());
    std::printf("Name:         %s\n", host.effectName().c_str());
    std::printf("Vendor:       %s\n", host.vendorString().c_str());
    std::printf("Product:      %s\n", host.productString().c_str());
    std::printf("Version:      %ld\n", static_cast<long>(host.vendorVersion()));
    std::printf("VST version:  %ld\n", static_cast<long>(host.vstVersion()));
    const VstIntPtr category = host.category();
    std::printf("Category:     %ld (%s)\n", static_cast<long>(category), categoryName(category));
    std::printf("Unique ID:    %s (0x%08X)\n", fourCharacters(effect->uniqueID).c_str(),
        static_cast<unsigned>(effect->uniqueID));
    std::printf("Inputs:       %d\n", effect->numInputs);
    std::printf("Outputs:      %d\n", effect->numOutputs);
    std::printf("Flags:        0x%X (%s)\n", static_cast<unsigned>(effect->flags),
        flagNames(effect->flags).c_str());
    std::printf("Latency:      %d samples\n", effect->initialDelay);
    std::printf("Programs:     %d\n", effect->numPrograms);
    std::printf("Parameters:   %d\n", effect->numParams);
    // Our own plug-in: the parameter table also gives the range a user sees.
    const bool ours = effect->uniqueID == vstFourCC('T', 'A', 'V', '1');
    if (effect->numParams > 0) {
        if (ours)
            std::printf("  %3s  %-24s %-20s %-9s %-10s %s\n", "#", "Name", "Label", "Value",
                "Display", "Range");
        else
            std::printf("  %3s  %-24s %-20s %-9s %s\n", "#", "Name", "Label", "Value", "Display");
        for (int i = 0; i < effect->numParams; ++i) {
            const std::string display = host.parameterDisplay(i);
            std::printf("  %3d  %-24s %-20s %-9.6f ", i, host.parameterName(i).c_str(),
                host.parameterLabel(i).c_str(), static_cast<double>(host.parameterValue(i)));
            if (ours) {
                std::printf("%-10s %s\n", display.c_str(), userRange(i).c_str());
                const std::string names = valueNames(i, host.parameterValue(i));
                if (!names.empty())
                    std::printf("       %s\n", names.c_str());
            } else
                std::printf("%s\n", display.c_str());
        }
    }
    return 0;
}
