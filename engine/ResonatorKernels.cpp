#include "engine/ResonatorKernels.h"

#include <cstring>

// The helpers below pass 64-byte vectors by value; they are always inlined into one
// function of one target, so the ABI change GCC warns about never crosses a call.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// Notes handled together: one AVX-512 register, two AVX2 or four SSE registers. The
// vector types below are the compiler's generic vectors; each target variant lowers them
// to its own registers, so one body serves every instruction set, and every operation is
// elementwise and in the same order as AdvanceResonator: each lane computes exactly what
// the scalar reference computes for that note.
constexpr int kGroup = 16;
typedef std::uint32_t TU32x16 __attribute__((vector_size(64)));
typedef std::int32_t TI32x16 __attribute__((vector_size(64)));
typedef float TF32x16 __attribute__((vector_size(64)));

// Unaligned loads and stores; the memcpy compiles to one vector move per register.
template <typename V, typename T>
[[gnu::always_inline]] inline V Load(const T* p) noexcept
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V, typename T>
[[gnu::always_inline]] inline void Store(T* p, const V& v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline void BlockKernelBody(const TResonatorKoefs& k,
                                                   const std::int16_t* samples, int from,
                                                   float energyLeak,
                                                   TResonatorState st) noexcept
{
    const int padded = k.PaddedCount;
    const int last = k.Decimation - 1;
    const auto xLast = static_cast<std::uint32_t>(static_cast<std::int32_t>(samples[last]));
    for (int c = 0; c < padded; c += kGroup) {
        // The group's accumulators stay in registers while the block's samples go by.
        TU32x16 re = Load<TU32x16>(st.AccRe + c);
        TU32x16 im = Load<TU32x16>(st.AccIm + c);
        for (int j = from; j < last; ++j) {
            const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(samples[j]));
            const std::size_t row = static_cast<std::size_t>(j) * padded + c;
            re += x * Load<TU32x16>(k.CosRows.Data() + row);
            im += x * Load<TU32x16>(k.SinRows.Data() + row);
        }
        re += xLast * Load<TU32x16>(k.ReScale.Data() + c);

        const TF32x16 fr = __builtin_convertvector(reinterpret_cast<TI32x16&>(re), TF32x16);
        const TF32x16 fi = __builtin_convertvector(reinterpret_cast<TI32x16&>(im), TF32x16);
        const TF32x16 X = Load<TF32x16>(st.StateX + c);
        const TF32x16 Y = Load<TF32x16>(st.StateY + c);
        const TF32x16 nx = Load<TF32x16>(k.StepXX.Data() + c) * X +
                           Load<TF32x16>(k.StepXY.Data() + c) * Y +
                           Load<TF32x16>(k.InReX.Data() + c) * fr +
                           Load<TF32x16>(k.InImX.Data() + c) * fi;
        const TF32x16 ny = Load<TF32x16>(k.StepYX.Data() + c) * X +
                           Load<TF32x16>(k.StepYY.Data() + c) * Y +
                           Load<TF32x16>(k.InReY.Data() + c) * fr +
                           Load<TF32x16>(k.InImY.Data() + c) * fi;
        Store(st.StateX + c, nx);
        Store(st.StateY + c, ny);
        const TF32x16 e = energyLeak * Load<TF32x16>(st.Energy + c) + nx * nx + ny * ny;
        Store(st.Energy + c, e);
        Store(st.AccRe + c, TU32x16{});
        Store(st.AccIm + c, TU32x16{});
    }
}

void BlockKernelBaseline(const TResonatorKoefs& k, const std::int16_t* samples, int from,
                         float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody(k, samples, from, energyLeak, st);
}

#if defined(__x86_64__) || defined(__i386__)
#define TAVI_KERNEL_DISPATCH 1

// No fused multiply-add in any variant: it would round differently from the reference.
[[gnu::target("sse4.1")]] void BlockKernelSse41(const TResonatorKoefs& k,
                                                const std::int16_t* samples, int from,
                                                float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody(k, samples, from, energyLeak, st);
}

[[gnu::target("avx2")]] void BlockKernelAvx2(const TResonatorKoefs& k,
                                             const std::int16_t* samples, int from,
                                             float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody(k, samples, from, energyLeak, st);
}

[[gnu::target("avx512f")]] void BlockKernelAvx512(const TResonatorKoefs& k,
                                                  const std::int16_t* samples, int from,
                                                  float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody(k, samples, from, energyLeak, st);
}
#endif

} // namespace

bool KernelIsaSupported(TKernelIsa isa) noexcept
{
#ifdef TAVI_KERNEL_DISPATCH
    __builtin_cpu_init();
    switch (isa) {
    case TKernelIsa::Baseline:
        return true;
    case TKernelIsa::Sse41:
        return __builtin_cpu_supports("sse4.1");
    case TKernelIsa::Avx2:
        return __builtin_cpu_supports("avx2");
    case TKernelIsa::Avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return isa == TKernelIsa::Baseline;
#endif
}

TKernelIsa BestKernelIsa() noexcept
{
    for (auto isa : {TKernelIsa::Avx512, TKernelIsa::Avx2, TKernelIsa::Sse41})
        if (KernelIsaSupported(isa))
            return isa;
    return TKernelIsa::Baseline;
}

TBlockKernel BlockKernelFor(TKernelIsa isa) noexcept
{
#ifdef TAVI_KERNEL_DISPATCH
    switch (isa) {
    case TKernelIsa::Baseline:
        break;
    case TKernelIsa::Sse41:
        return &BlockKernelSse41;
    case TKernelIsa::Avx2:
        return &BlockKernelAvx2;
    case TKernelIsa::Avx512:
        return &BlockKernelAvx512;
    }
#else
    (void)isa;
#endif
    return &BlockKernelBaseline;
}

const char* KernelIsaName(TKernelIsa isa) noexcept
{
    switch (isa) {
    case TKernelIsa::Baseline:
        return "baseline";
    case TKernelIsa::Sse41:
        return "sse4.1";
    case TKernelIsa::Avx2:
        return "avx2";
    case TKernelIsa::Avx512:
        return "avx512";
    }
    return "?";
}
