#pragma once

#include <cmath>

// Values from the host may lie outside their range or not be numbers at all. The pages draw
// them through these, so that a control is drawn sensibly and no table is indexed past its end.

// The value clamped to [low, high]; low when it is not a number.
inline float clampValue(float value, float low, float high)
{
    if (std::isnan(value) || value < low)
        return low;
    return value > high ? high : value;
}

// A switch is on for every value other than 0 (a NaN too, as the effect reads it).
inline float switchValue(float value)
{
    return value != 0.0f ? 1.0f : 0.0f;
}

// The whole number in value, clamped to [low, high]; low when it is not a number.
inline long wholeValue(float value, long low, long high)
{
    if (std::isnan(value) || value < static_cast<float>(low))
        return low;
    if (value > static_cast<float>(high))
        return high;
    const long whole = static_cast<long>(value);
    return whole < low ? low : whole;
}
