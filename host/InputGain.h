#pragma once

#include <cstddef>

// The gain that normalizing puts on a recording before the plug-in hears it.

// Multiplies the n samples of one block by `gain`, unless the plug-in would take the block for
// silence as it is (every sample rounds to 0 at its 16-bit input). Normalizing changes how
// loud the sound is; it must not turn a recording's digital silence into sound, which would
// keep the detector busy on the noise floor and keep the plug-in's silence rule from ending
// its notes. The same block size as the plug-in's blocks keeps the two judgements equal.
void applyInputGain(float* samples, std::size_t n, float gain);
