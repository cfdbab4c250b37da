#include "core/BaseParameters.h"

#include <cstdio>
#include <cstring>

const char* const ParamNames[kBaseParamTableRows] = {
    ParamTable[kParamPolyphony].name,
    ParamTable[kParamSensitivity].name,
    ParamTable[kParamVelocity].name,
    "Instrument",
};

const char* const ParamDescr[kBaseParamTableRows] = {
    ParamTable[kParamPolyphony].label,
    ParamTable[kParamSensitivity].label,
    ParamTable[kParamVelocity].label,
    ParamTable[kParamInstrument].label,
};

void float2verb(float x, char* text)
{
    if (!text)
        return;
    const char* verb = "low";
    if (x > 0.6666667f)
        verb = "high";
    else if (x > 0.33333334f)
        verb = "med";
    std::strcpy(text, verb);
}

int sensitivityDecibels(float value)
{
    return static_cast<int>(value * -40.0f);
}

signed char velocityOf(float value)
{
    return static_cast<signed char>(midiNumberOf(value));
}

void baseParameterDisplay(int index, float value, char* text)
{
    if (!text)
        return;
    switch (index) {
    case kParamPolyphony: {
        // The polyphony a user sees is 1 - value; the display shows it turned back, in
        // single precision, so that the thresholds meet the stored value as it was.
        const float polyphony = 1.0f - value;
        float2verb(1.0f - polyphony, text);
        break;
    }
    case kParamSensitivity:
        std::snprintf(text, 16, "%d dB", sensitivityDecibels(value));
        break;
    case kParamVelocity:
        std::snprintf(text, 16, "%d", static_cast<int>(velocityOf(value)));
        break;
    default:
        break;
    }
}
