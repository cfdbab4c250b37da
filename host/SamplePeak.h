#pragma once

#include <cstddef>

// The largest magnitude among n samples; NaNs count as 0.
float largestMagnitude(const float* samples, std::size_t n);
