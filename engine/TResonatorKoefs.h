#pragma once

#include "engine/TAutoArray.h"

#include <cstdint>

// One complete set of resonator coefficients of the detector's note bank, for one damping
// (selectivity) and one tuning (deviation). The detector keeps three of these so that a
// setter on another thread can compute a fresh set aside while the audio thread keeps
// using its own, and hand it over between blocks (see TRealTimeTS107).
//
// Each resonator is a damped oscillator advanced once per block of `Decimation` samples.
// Inside a block the samples only enter two 32-bit integer accumulators per note, weighted
// by the powers of the resonator's pole in fixed point; the state update is a 2 x 2 float
// matrix plus the two accumulated inputs.
//
// The integer weights are kept in two layouts:
//  - CosCoef[i][k], SinCoef[i][k]: per note, indexed by the number k + 1 of samples still to
//    come in the block (the straightforward layout, read by the reference path);
//  - CosRows, SinRows: one row per sample position j of the block (j = 0 first), each row
//    holding the weight of every note side by side, padded with zeros to PaddedCount notes.
//    The vectorised path runs its loop over notes along these rows.
// Per-note float tables are padded with zeros the same way, so padded lanes stay silent.
struct TResonatorKoefs {
    // Allocates every table. Construction only.
    void Allocate(int notesCount, int paddedCount, int decimation);

    // Designs the whole bank for selectivity s and deviation dev (semitones). Allocates
    // nothing; runs on whichever thread owns this set at the time.
    void Compute(double omega440, int a440Index, double inputNorm, float dipKoef, float s,
                 float dev) noexcept;

    int NotesCount = 0;
    int PaddedCount = 0;
    int Decimation = 0;

    float Selectivity = 0.0f; // the values this set was designed for
    float Deviation = 0.0f;

    TAutoArray<float> StepXX, StepXY, StepYX, StepYY;
    TAutoArray<float> InReX, InImX, InReY, InImY;
    TAutoArray<std::uint32_t> ReScale; // two's complement of the signed weight
    TAutoArray<TAutoArray<std::int32_t>> CosCoef, SinCoef;
    TAutoArray<std::uint32_t> CosRows, SinRows; // (Decimation - 1) rows of PaddedCount
    // The same weights two samples at a time: row p holds, per note, the weights of samples
    // 2p (low 16 bits) and 2p + 1 (high 16 bits; 0 past the table). Valid only when every
    // in-block weight fits 16 bits, which FitsInt16 tells.
    TAutoArray<std::uint32_t> CosPairs, SinPairs; // Decimation / 2 rows of PaddedCount
    bool FitsInt16 = false;
    TAutoArray<float> DipThreshold;
    TAutoArray<double> PowRe, PowIm; // scratch of Compute, Decimation - 1 each
};

// Truncates toward zero; values that do not fit (and NaN) give 0 instead of undefined
// behaviour.
std::int32_t TruncateToInt32(double value) noexcept;
