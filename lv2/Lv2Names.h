#pragma once

// The LV2 plug-in's identity and the port layout that the bundle's description (generated at
// build time from the parameter table) and the plug-in share. No LV2 types: the description's
// generator does not need the LV2 headers.

#include "core/ParameterTable.h"

#include <array>

namespace lv2names {

constexpr const char* kPluginUri = "urn:kelmoran:tavi";
// The output file name, set with patch:Set and kept in the plug-in's state as an atom:Path.
constexpr const char* kOutputFileUri = "urn:kelmoran:tavi#outputFile";
// State keys of the parameter values are this prefix followed by the port symbol.
constexpr const char* kParameterKeyPrefix = "urn:kelmoran:tavi#";
constexpr const char* kPluginName = "TAVI Audio To MIDI";
constexpr const char* kBinaryName = "TAVI_lv2.so";
// The recording's file: in the instance's own folder where the host makes one (the session's),
// otherwise in the Documents folder.
constexpr const char* kRecordingFileName = "TAVI_out.mid";

// Ports: audio in, audio out, the control input (patch messages), the MIDI output, the notify
// output (the file name as patch:Set), then one control input per parameter of the table
// marked as an LV2 port, in table order, and last the latency output (samples). New ports are
// only ever appended, so that the ports of a saved session keep their indices.
enum Port : unsigned {
    kPortAudioIn = 0,
    kPortAudioOut = 1,
    kPortControl = 2,
    kPortMidiOut = 3,
    kPortNotify = 4,
    kFirstParameterPort = 5,
};

constexpr int countParameterPorts()
{
    int count = 0;
    for (const TaviParameter& p : paramtable_detail::build())
        count += p.lv2Port ? 1 : 0;
    return count;
}

constexpr int kParameterPortCount = countParameterPorts();

// The table index of each parameter port, in port order.
constexpr std::array<int, kParameterPortCount> parameterPortIndices()
{
    std::array<int, kParameterPortCount> indices {};
    int next = 0;
    for (const TaviParameter& p : paramtable_detail::build()) {
        if (p.lv2Port)
            indices[static_cast<std::size_t>(next++)] = p.index;
    }
    return indices;
}

inline constexpr std::array<int, kParameterPortCount> ParameterPorts = parameterPortIndices();

// The parameter port that carries table index `index`, counted from the first parameter
// port; -1 when the parameter has no port.
constexpr int parameterPortOf(int index)
{
    for (int i = 0; i < kParameterPortCount; ++i) {
        if (ParameterPorts[static_cast<std::size_t>(i)] == index)
            return i;
    }
    return -1;
}

constexpr unsigned kPortLatency = kFirstParameterPort + kParameterPortCount;
constexpr unsigned kPortCount = kPortLatency + 1;

} // namespace lv2names
