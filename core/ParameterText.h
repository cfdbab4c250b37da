#pragma once

// The display texts of the parameter table, as the VST 2 side shows them and `tavi info`
// prints them. Pure functions: any thread.

#include <cstddef>

// The interface's number format: whole part, point and decimals, eight characters in all
// (1.0 gives "1.000000", 12.0 "12.00000"); "Huge!" above 99999999 or below -9999999.
void float2string(float value, char* text, std::size_t size);

// Writes the display text of the parameter at index for a host value, as its table row says
// (nothing for indices outside the table). text holds `size` bytes, 16 or more.
void parameterDisplay(int index, float hostValue, char* text, std::size_t size);
