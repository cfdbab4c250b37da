#pragma once

// The three base parameters of the effect (polyphony, sensitivity, velocity) and how their
// host values 0..1 read in user units. Pure functions: any thread.

#include "core/ParameterTable.h"

// Host-visible names and labels, from the parameter table. The fourth row ("Instrument")
// belongs to the extended parameter set, which takes over every index from 3 on.
constexpr int kBaseParamTableRows = 4;
extern const char* const ParamNames[kBaseParamTableRows];
extern const char* const ParamDescr[kBaseParamTableRows];

// Writes "high" when x > 2/3, "med" when x > 1/3, else "low". text holds 5 bytes or more.
void float2verb(float x, char* text);

// The sensitivity in dB (0 to -40) of a host value, truncated toward 0.
int sensitivityDecibels(float value);
// The MIDI velocity of a host value: (value * 127) truncated, taken as a signed 8-bit number.
signed char velocityOf(float value);

// Writes the display text of base parameter index for a host value (nothing for other
// indices). text holds 16 bytes or more.
void baseParameterDisplay(int index, float value, char* text);
