#include "core/ParameterText.h"

#include "core/BaseParameters.h"
#include "core/ParameterTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void float2string(float value, char* text, std::size_t size)
{
    if (!text || size == 0)
        return;
    double v = value;
    const bool negative = v < 0;
    if (negative)
        v = -v;
    if (!std::isfinite(v) || (negative && v > 9999999.0) || (!negative && v > 99999999.0)) {
        std::snprintf(text, size, "Huge!");
        return;
    }
    // The whole part, then as many decimals as fill eight characters with the sign and the
    // point. Decimals are cut, not rounded, as the interface's format does.
    const double whole = std::floor(v);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%s%.0f", negative ? "-" : "", whole);
    const int used = int(std::strlen(digits)) + 1;
    const int decimals = used < 8 ? 8 - used : 0;
    char fraction[16] = "";
    if (decimals > 0) {
        const double scaled = std::floor((v - whole) * std::pow(10.0, decimals));
        std::snprintf(fraction, sizeof fraction, "%0*.0f", decimals, scaled);
    }
    std::snprintf(text, size, "%s.%s", digits, fraction);
}

void parameterDisplay(int index, float hostValue, char* text, std::size_t size)
{
    const TaviParameter* p = findParameter(index);
    if (!text || size == 0 || !p)
        return;
    switch (p->display) {
    case ParamDisplay::Number:
        float2string(hostValue, text, size);
        break;
    case ParamDisplay::Milliseconds:
        // Whole ms, as they are typed in.
        std::snprintf(text, size, "%ld ms", std::lround(toUserValue(*p, hostValue)));
        break;
    case ParamDisplay::Verb:
    case ParamDisplay::Decibels:
    case ParamDisplay::MidiNumber:
        baseParameterDisplay(index, hostValue, text);
        break;
    }
}
