#pragma once

// The effect's parameters in one table: index, name, label, start value, the range a user sees,
// how a value is displayed and typed in, and who may see and automate it. Both plug-in formats
// take their names, ranges and displays from here, the build generates the LV2 description from
// it, and `tavi info` and the tests read it. No plug-in format's types appear here.
//
// A parameter has two values. The host value is what VST 2 hosts exchange (0..1 for polyphony,
// sensitivity, velocity and instrument; the coefficient, device number, channel number or
// switch for the others) and what the effect stores. The user value is what a person reads:
// polyphony 0..1 ("low" to "high"), sensitivity in dB, velocity and instrument as MIDI numbers. LV2
// control ports carry user values. toUserValue and fromUserValue convert; the conversion back keeps
// the displayed number (a velocity of 100 displays "100" again). Polyphony keeps the host value,
// which its display reads ("high" above 2/3), rather than the detector's gate 1 - v.
//
// Pure data and functions: any thread.

#include <array>
#include <cstddef>

// How a host value becomes a user value.
enum class ParamScale {
    Identity, // the same number
    Decibels, // v * -40 dB (sensitivity)
    Milliseconds, // v * the maximum, in ms (look-ahead)
    MidiNumber, // (v * 127) truncated: 0..127 (velocity, instrument)
};

// What kind of number the user value is.
enum class ParamKind { Continuous, Integer, Toggle };

// The unit of the user value.
enum class ParamUnit { None, Decibels, Coefficient, Milliseconds };

// How the VST 2 display text is written.
enum class ParamDisplay {
    Verb, // "high", "med", "low"
    Decibels, // "-35 dB"
    MidiNumber, // "100"
    Milliseconds, // "120 ms"
    Number, // the interface's eight-character number, "1.000000"
};

// What typed text means (VST 2 effString2Parameter); None refuses text.
enum class ParamTextEntry { None, Polyphony, Sensitivity, Velocity, LookAhead };

constexpr std::size_t kParamTextSize = 32;
constexpr std::size_t kParamSymbolSize = 24;

struct TaviParameter {
    int index = 0;
    char name[kParamTextSize] = {};
    char label[kParamTextSize] = {};
    char symbol[kParamSymbolSize] = {}; // the LV2 port symbol; empty when not a port
    float defaultValue = 0.0f; // host value at start
    ParamScale scale = ParamScale::Identity;
    float minimum = 0.0f; // user values
    float maximum = 1.0f;
    ParamKind kind = ParamKind::Continuous;
    ParamUnit unit = ParamUnit::None;
    ParamDisplay display = ParamDisplay::Number;
    ParamTextEntry textEntry = ParamTextEntry::None;
    bool automatable = true; // a host may automate it (the editor reports 94 too)
    bool lv2Port = true; // a control port of the LV2 plug-in
    // What the number means, for a parameter whose name does not say it (the LV2 port's comment);
    // null for the others, which the label describes.
    const char* meaning = nullptr;
    // One user value with a name of its own (an LV2 scale point), when the name is not null.
    float namedValue = 0.0f;
    const char* namedValueName = nullptr;
};

// Indices. Nothing else declares them.
enum ParamIndex : int {
    kParamPolyphony = 0,
    kParamSensitivity = 1,
    kParamVelocity = 2,
    kBaseParamCount = 3, // the effect core's own parameters, 0..2
    kParamEqualizerFirst = 3,
    kEqualizerCount = 84, // parameters 3 to 86, one per bank note
    kParamInstrument = 87,
    kParamDevice = 88,
    kParamMidiOut = 89,
    kParamChannel = 90,
    kParamHostOut = 91,
    kParamActivePage = 92,
    // Between editor and effect: a new output file name was chosen. Hosts see it, but setting
    // it changes nothing, so it is not automatable. Then the file output.
    kParamFileNameChosen = 93,
    kParamFileOut = 94,
    // The live clean-up of the notes and how far it may look ahead (reported as latency).
    kParamCleanup = 95,
    kParamLookAhead = 96,
    kParamTableSize = 97,
    kNumParams = 97, // the parameters VST 2 hosts see: the whole table
};

constexpr float kDefaultPolyphony = 0.87f;
constexpr float kDefaultSensitivity = 0.875f;
constexpr float kDefaultVelocity = 0.79f;
// The look-ahead's range and start value in ms. The host value is the share of the range.
constexpr float kMaxLookAheadMs = 250.0f;
constexpr float kDefaultLookAheadMs = 250.0f;

namespace paramtable_detail {

constexpr void copyText(char* destination, std::size_t size, const char* source)
{
    std::size_t i = 0;
    for (; source[i] != '\0' && i + 1 < size; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
}

// Appends a non-negative whole number to the text in destination.
constexpr void appendNumber(char* destination, std::size_t size, int number)
{
    std::size_t end = 0;
    while (destination[end] != '\0')
        ++end;
    char digits[12] = {};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0 && end + 1 < size)
        destination[end++] = digits[--count];
    destination[end] = '\0';
}

constexpr TaviParameter make(int index, const char* name, const char* label, const char* symbol,
    float defaultValue, ParamScale scale, float minimum, float maximum, ParamKind kind,
    ParamUnit unit, ParamDisplay display, ParamTextEntry textEntry)
{
    TaviParameter p;
    p.index = index;
    copyText(p.name, kParamTextSize, name);
    copyText(p.label, kParamTextSize, label);
    copyText(p.symbol, kParamSymbolSize, symbol);
    p.defaultValue = defaultValue;
    p.scale = scale;
    p.minimum = minimum;
    p.maximum = maximum;
    p.kind = kind;
    p.unit = unit;
    p.display = display;
    p.textEntry = textEntry;
    return p;
}

constexpr std::array<TaviParameter, kParamTableSize> build()
{
    using enum ParamScale;
    using enum ParamKind;
    std::array<TaviParameter, kParamTableSize> table {};
    table[kParamPolyphony]
        = make(kParamPolyphony, "Polyphony", "Polyphony", "polyphony", kDefaultPolyphony, Identity,
            0.0f, 1.0f, Continuous, ParamUnit::None, ParamDisplay::Verb, ParamTextEntry::Polyphony);
    table[kParamSensitivity] = make(kParamSensitivity, "Sensitivity", "Sensitivity", "sensitivity",
        kDefaultSensitivity, Decibels, -40.0f, 0.0f, Continuous, ParamUnit::Decibels,
        ParamDisplay::Decibels, ParamTextEntry::Sensitivity);
    table[kParamVelocity] = make(kParamVelocity, "Velocity", "MIDI Velocity", "velocity",
        kDefaultVelocity, MidiNumber, 1.0f, 127.0f, Integer, ParamUnit::None,
        ParamDisplay::MidiNumber, ParamTextEntry::Velocity);
    for (int channel = 1; channel <= kEqualizerCount; ++channel) {
        const int index = kParamEqualizerFirst + channel - 1;
        TaviParameter p = make(index, "Equalizer channel ", "", "eq", 1.0f, Identity, 0.0f, 1.0f,
            Continuous, ParamUnit::Coefficient, ParamDisplay::Number, ParamTextEntry::None);
        appendNumber(p.name, kParamTextSize, channel);
        copyText(p.label, kParamTextSize, p.name);
        appendNumber(p.symbol, kParamSymbolSize, channel);
        table[index] = p;
    }
    // From 87 on the name is also the label. Device and channel values are whole numbers
    // carried in the host value; the switches are on when not 0.
    table[kParamInstrument] = make(kParamInstrument, "MIDI Instrument", "MIDI Instrument",
        "instrument", 0.0f, MidiNumber, 0.0f, 127.0f, Integer, ParamUnit::None,
        ParamDisplay::Number, ParamTextEntry::None);
    table[kParamDevice]
        = make(kParamDevice, "MIDI Out Device", "MIDI Out Device", "device", 0.0f, Identity, 0.0f,
            255.0f, Integer, ParamUnit::None, ParamDisplay::Number, ParamTextEntry::None);
    // The devices are whatever JACK MIDI inputs run when the output opens, so no list of names
    // can be fixed here.
    table[kParamDevice].meaning
        = "The JACK MIDI input that MIDI Out Enabled plays the notes on, by its number among the "
          "MIDI inputs of the other JACK clients running, in JACK's order: 0 is the first. The "
          "list changes as clients come and go; 'tavi devices' prints it with the names, one "
          "NUMBER NAME a line. A number past its end plays on nothing.";
    table[kParamDevice].namedValueName = "First JACK MIDI input";
    table[kParamMidiOut] = make(kParamMidiOut, "MIDI Out Enabled", "MIDI Out Enabled",
        "midi_out_enabled", 0.0f, Identity, 0.0f, 1.0f, Toggle, ParamUnit::None,
        ParamDisplay::Number, ParamTextEntry::None);
    table[kParamChannel]
        = make(kParamChannel, "MIDI Channel", "MIDI Channel", "channel", 0.0f, Identity, 0.0f,
            15.0f, Integer, ParamUnit::None, ParamDisplay::Number, ParamTextEntry::None);
    table[kParamHostOut] = make(kParamHostOut, "Output to Host Enabled", "Output to Host Enabled",
        "host_out_enabled", 1.0f, Identity, 0.0f, 1.0f, Toggle, ParamUnit::None,
        ParamDisplay::Number, ParamTextEntry::None);
    // The editor's page: hosts store it with the other values, but a plug-in without the
    // editor has no use for it.
    table[kParamActivePage] = make(kParamActivePage, "Active Page", "Active Page", "", 0.0f,
        Identity, 0.0f, 5.0f, Integer, ParamUnit::None, ParamDisplay::Number, ParamTextEntry::None);
    table[kParamActivePage].lv2Port = false;
    // The editor's signal that it set a new file name: inert for a host, which cannot
    // automate it, and no port of the LV2 plug-in (patch:Set carries the name there). The
    // file output is a port of the LV2 plug-in, which has no editor to switch it.
    table[kParamFileNameChosen] = make(kParamFileNameChosen, "File Name Chosen",
        "File Name Chosen", "", 0.0f, Identity, 0.0f, 1.0f, Continuous, ParamUnit::None,
        ParamDisplay::Number, ParamTextEntry::None);
    table[kParamFileNameChosen].automatable = false;
    table[kParamFileNameChosen].lv2Port = false;
    table[kParamFileOut] = make(kParamFileOut, "File Out Enabled", "File Out Enabled",
        "file_out_enabled", 0.0f, Identity, 0.0f, 1.0f, Toggle, ParamUnit::None,
        ParamDisplay::Number, ParamTextEntry::None);
    // Appended after the indices older sessions know. The look-ahead's user value is whole ms.
    table[kParamCleanup] = make(kParamCleanup, "Clean-up", "Clean-up", "cleanup", 1.0f, Identity,
        0.0f, 1.0f, Toggle, ParamUnit::None, ParamDisplay::Number, ParamTextEntry::None);
    table[kParamLookAhead] = make(kParamLookAhead, "Look-ahead", "Look-ahead", "look_ahead",
        kDefaultLookAheadMs / kMaxLookAheadMs, Milliseconds, 0.0f, kMaxLookAheadMs, Integer,
        ParamUnit::Milliseconds, ParamDisplay::Milliseconds, ParamTextEntry::LookAhead);
    return table;
}

} // namespace paramtable_detail

// The table as the program reads it. Defined in ParameterTable.cpp: GCC 12 sees a table
// defined in the header as strings without their terminating zero and warns at every use.
extern const std::array<TaviParameter, kParamTableSize> ParamTable;

// The table's row for index, or null outside the table.
inline const TaviParameter* findParameter(int index)
{
    return index >= 0 && index < kParamTableSize ? &ParamTable[static_cast<std::size_t>(index)]
                                                 : nullptr;
}

// The MIDI number of a host value: (value * 127) truncated.
constexpr int midiNumberOf(float hostValue)
{
    return static_cast<int>(hostValue * 127.0f);
}

// The host value whose MIDI number is n: n / 127 with a small offset, so that the truncation
// of the way back meets n again; never above 1.
constexpr float hostValueOfMidiNumber(int n)
{
    const float value = static_cast<float>(n) / 127.0f + 0.007f;
    return value > 1.0f ? 1.0f : value;
}

// The value a user reads for a host value.
constexpr float toUserValue(const TaviParameter& p, float hostValue)
{
    switch (p.scale) {
    case ParamScale::Decibels:
        return hostValue * -40.0f;
    case ParamScale::MidiNumber:
        return static_cast<float>(midiNumberOf(hostValue));
    case ParamScale::Milliseconds:
        return hostValue * p.maximum;
    case ParamScale::Identity:
        break;
    }
    return hostValue;
}

// The host value for a user value, which is first held to the parameter's range (NaN becomes
// the minimum); whole-number parameters take the whole part.
constexpr float fromUserValue(const TaviParameter& p, float userValue)
{
    float v = userValue >= p.minimum ? userValue : p.minimum; // NaN fails the comparison
    v = v <= p.maximum ? v : p.maximum;
    if (p.kind == ParamKind::Integer)
        v = static_cast<float>(static_cast<int>(v));
    if (p.kind == ParamKind::Toggle)
        v = v != 0.0f ? 1.0f : 0.0f;
    switch (p.scale) {
    case ParamScale::Decibels:
        return v / -40.0f;
    case ParamScale::MidiNumber:
        return hostValueOfMidiNumber(static_cast<int>(v));
    case ParamScale::Milliseconds:
        return v / p.maximum;
    case ParamScale::Identity:
        break;
    }
    return v;
}

// The user value at start.
constexpr float userDefault(const TaviParameter& p)
{
    return toUserValue(p, p.defaultValue);
}
