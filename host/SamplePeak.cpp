#include "host/SamplePeak.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

float largestMagnitude(const float* samples, std::size_t n)
{
    // Sixteen lanes at a time in four independent maxima where SSE is there: the compiler does
    // not vectorise a float maximum by itself, and one chain of maxima would wait on itself.
    std::size_t i = 0;
    float largest = 0.0f;
#if defined(__SSE2__)
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 lanes[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k)
            lanes[k]
                = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4 * k), signless), lanes[k]);
    for (; i + 4 <= n; i += 4)
        lanes[0] = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), signless), lanes[0]);
    const __m128 all = _mm_max_ps(_mm_max_ps(lanes[0], lanes[1]), _mm_max_ps(lanes[2], lanes[3]));
    float four[4];
    _mm_storeu_ps(four, all);
    largest = std::max({ four[0], four[1], four[2], four[3] });
#endif
    for (; i < n; ++i) {
        const float magnitude = std::fabs(samples[i]);
        largest = magnitude > largest ? magnitude : largest;
    }
    return largest;
}
