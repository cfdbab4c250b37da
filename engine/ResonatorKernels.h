#pragma once

#include "engine/TResonatorKoefs.h"

#include <cstdint>

// The block step of the resonator bank in its vectorised layout, compiled for several
// instruction sets and chosen at run time, so the plug-in runs on any x86-64 processor and
// still uses the widest vectors the machine has.

// The resonator state of every note of the bank, padded like TResonatorKoefs.
struct TResonatorState {
    std::uint32_t* AccRe; // running integer input sums of the current block
    std::uint32_t* AccIm;
    float* StateX;
    float* StateY;
    float* Energy;
    std::uint32_t* SamplePairs; // scratch of Decimation / 2 words
};

// Ends one block for every note: adds samples[from .. Decimation - 2] into the accumulators
// with the row weights, adds the block's last sample samples[Decimation - 1] with ReScale,
// advances the state, updates the leaky energy and clears the accumulators. Integer sums
// wrap modulo 2^32 (unsigned arithmetic), which is also why their order does not matter.
using TBlockKernel = void (*)(const TResonatorKoefs& koefs, const std::int16_t* samples,
                              int from, float energyLeak, TResonatorState state) noexcept;

enum class TKernelIsa { Baseline, Sse41, Avx2, Avx512 };

// Whether this processor can run the kernel of `isa`.
bool KernelIsaSupported(TKernelIsa isa) noexcept;

// The widest supported instruction set.
TKernelIsa BestKernelIsa() noexcept;

// The kernel compiled for `isa`; the caller checks KernelIsaSupported first.
TBlockKernel BlockKernelFor(TKernelIsa isa) noexcept;

const char* KernelIsaName(TKernelIsa isa) noexcept;

// The state update of one note at the end of a block, shared by both layouts so that they
// agree to the bit: R and I are the block's two integer input sums.
inline void AdvanceResonator(const TResonatorKoefs& k, int i, std::int32_t R, std::int32_t I,
                             float energyLeak, float& x, float& y, float& energy) noexcept
{
    const float re = static_cast<float>(R);
    const float im = static_cast<float>(I);
    const float X = x;
    const float Y = y;
    const float nx = k.StepXX[i] * X + k.StepXY[i] * Y + k.InReX[i] * re + k.InImX[i] * im;
    const float ny = k.StepYX[i] * X + k.StepYY[i] * Y + k.InReY[i] * re + k.InImY[i] * im;
    x = nx;
    y = ny;
    energy = energyLeak * energy + nx * nx + ny * ny;
}
