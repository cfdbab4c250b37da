#include "engine/TResonatorKoefs.h"

#include <cmath>

void TResonatorKoefs::Allocate(int notesCount, int paddedCount, int decimation)
{
    NotesCount = notesCount;
    PaddedCount = paddedCount;
    Decimation = decimation;
    const auto padded = static_cast<std::size_t>(paddedCount);
    const auto inBlock = static_cast<std::size_t>(decimation - 1);
    for (auto* table : {&StepXX, &StepXY, &StepYX, &StepYY, &InReX, &InImX, &InReY, &InImY,
                        &DipThreshold})
        table->Resize(padded);
    ReScale.Resize(padded);
    CosCoef.Resize(static_cast<std::size_t>(notesCount));
    SinCoef.Resize(static_cast<std::size_t>(notesCount));
    for (int i = 0; i < notesCount; ++i) {
        CosCoef[i].Resize(inBlock);
        SinCoef[i].Resize(inBlock);
    }
    CosRows.Resize(inBlock * padded);
    SinRows.Resize(inBlock * padded);
    const auto pairs = static_cast<std::size_t>(decimation / 2);
    CosPairs.Resize(pairs * padded);
    SinPairs.Resize(pairs * padded);
    PowRe.Resize(inBlock);
    PowIm.Resize(inBlock);
}

namespace {

bool Fits16(std::int32_t w) noexcept { return w >= -32768 && w <= 32767; }

// Two 16-bit weights in one word, the first in the low half. Only meaningful when both fit.
std::uint32_t Pack16(std::uint32_t first, std::uint32_t second) noexcept
{
    return (first & 0xFFFFu) | (second & 0xFFFFu) << 16;
}

} // namespace

std::int32_t TruncateToInt32(double value) noexcept
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(value);
}

void TResonatorKoefs::Compute(double omega440, int a440Index, double inputNorm, float dipKoef,
                              float selectivity, float dev) noexcept
{
    Selectivity = selectivity;
    Deviation = dev;
    const int blockTail = Decimation - 1;

    // The pole is written in a skewed basis whose shape depends only on the damping per
    // radian; these constants normalise the resonator's gain to the input scale.
    const double s = selectivity;
    const double q = static_cast<float>(selectivity * selectivity);
    const double d = 2.0 * std::sqrt(q + 1.0033401916124) - (q + 1.0);
    const double c = q + d;
    const double e = std::sqrt(d);
    const double G = std::sqrt(((c + 1.0) - 2.0 * e) * ((c + 1.0) + 2.0 * e)) * inputNorm;
    const double f = G / e;
    const double g = e * f / c;
    const double l = f * s / c;

    bool fits = true;
    for (int i = 0; i < NotesCount; ++i) {
        const double omega =
            omega440 * std::exp((static_cast<double>(i) - a440Index + dev) * 0.057762265046662);
        DipThreshold[i] = static_cast<float>(omega) * dipKoef;

        const double r = std::exp(-s * omega);
        const double u = r * std::cos(e * omega);
        const double t = r * std::sin(e * omega);

        // Powers of the pole: the weight of a sample k + 1 samples before the block's end.
        double v = u, w = t, sumRe = 1.0, sumIm = 0.0;
        for (int k = 0; k < blockTail; ++k) {
            PowRe[k] = v;
            PowIm[k] = w;
            sumRe += std::fabs(v);
            sumIm += std::fabs(w);
            const double nv = v * u - w * t;
            w = w * u + v * t;
            v = nv;
        }

        // Scales that keep a block of 16-bit samples inside the 32-bit accumulators.
        const double A = 2147483647.0 / (sumRe * 32767.0);
        ReScale[i] = static_cast<std::uint32_t>(TruncateToInt32(A));
        for (int k = 0; k < blockTail; ++k)
            CosCoef[i][k] = TruncateToInt32(A * PowRe[k]);
        // With a single-sample block (or a pole on the real axis) there is no imaginary
        // input at all; avoid dividing by zero and leave its weights at 0.
        const bool hasImaginary = sumIm > 0.0;
        const double B = hasImaginary ? 2147483647.0 / (sumIm * 32767.0) : 0.0;
        for (int k = 0; k < blockTail; ++k)
            SinCoef[i][k] = hasImaginary ? TruncateToInt32(B * PowIm[k]) : 0;

        const double wn = w / e;
        StepXX[i] = static_cast<float>(v - s * wn);
        StepXY[i] = static_cast<float>(-c * wn);
        StepYX[i] = static_cast<float>(wn);
        StepYY[i] = static_cast<float>(v + s * wn);
        InReX[i] = static_cast<float>(f * t / A);
        InReY[i] = static_cast<float>((g * (1.0 - u) - l * t) / A);
        InImX[i] = hasImaginary ? static_cast<float>(-(f * (1.0 - u) / B)) : 0.0f;
        InImY[i] = hasImaginary ? static_cast<float>((g * t + l * (1.0 - u)) / B) : 0.0f;

        // Row j holds the weight of the block's j-th sample, which has blockTail - j
        // samples after it.
        for (int j = 0; j < blockTail; ++j) {
            const auto at = static_cast<std::size_t>(j) * PaddedCount + i;
            CosRows[at] = static_cast<std::uint32_t>(CosCoef[i][blockTail - 1 - j]);
            SinRows[at] = static_cast<std::uint32_t>(SinCoef[i][blockTail - 1 - j]);
        }
        for (int k = 0; k < blockTail; ++k)
            fits = fits && Fits16(CosCoef[i][k]) && Fits16(SinCoef[i][k]);
        for (int p = 0; p < Decimation / 2; ++p) {
            const auto at = static_cast<std::size_t>(p) * PaddedCount + i;
            const auto lo = static_cast<std::size_t>(2 * p) * PaddedCount + i;
            const bool hasHi = 2 * p + 1 < blockTail;
            CosPairs[at] = Pack16(CosRows[lo], hasHi ? CosRows[lo + PaddedCount] : 0);
            SinPairs[at] = Pack16(SinRows[lo], hasHi ? SinRows[lo + PaddedCount] : 0);
        }
    }
    FitsInt16 = fits;
}
