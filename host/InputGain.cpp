#include "host/InputGain.h"

#include "core/SampleConversion.h"
#include "host/SamplePeak.h"

void applyInputGain(float* samples, std::size_t n, float gain)
{
    if (gain == 1.0f || sampleconversion::toPcm16(largestMagnitude(samples, n)) == 0)
        return;
    for (std::size_t i = 0; i < n; ++i)
        samples[i] *= gain;
}
