#include "engine/ResonatorKernels.h"

#include <cstring>

// The helpers below pass vectors by value; they are always inlined into one
// function of one target, so the ABI change GCC warns about never crosses a call.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// Generic vectors of W lanes; each target variant instantiates the body with the width of
// its own registers (4 lanes for SSE, 8 for AVX2, 16 for AVX-512), so the compiler maps
// every vector operation onto one instruction. Every operation is elementwise and in the
// same order as AdvanceResonator: each lane computes exactly what the scalar reference
// computes for that note.
template <int W>
struct TLanes {
    typedef std::uint32_t U __attribute__((vector_size(4 * W)));
    typedef std::int32_t I __attribute__((vector_size(4 * W)));
    typedef float F __attribute__((vector_size(4 * W)));
};

// Unaligned loads and stores; the memcpy compiles to one vector move.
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

template <int W>
[[gnu::always_inline]] inline void BlockKernelBody(const TResonatorKoefs& k,
                                                   const std::int16_t* samples, int from,
                                                   float energyLeak,
                                                   TResonatorState st) noexcept
{
    using U = typename TLanes<W>::U;
    using I = typename TLanes<W>::I;
    using F = typename TLanes<W>::F;
    const int padded = k.PaddedCount; // a multiple of every W
    const int last = k.Decimation - 1;
    const auto xLast = static_cast<std::uint32_t>(static_cast<std::int32_t>(samples[last]));
    for (int c = 0; c < padded; c += W) {
        // The group's accumulators stay in registers while the block's samples go by.
        U re = Load<U>(st.AccRe + c);
        U im = Load<U>(st.AccIm + c);
        for (int j = from; j < last; ++j) {
            const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(samples[j]));
            const std::size_t row = static_cast<std::size_t>(j) * padded + c;
            re += x * Load<U>(k.CosRows.Data() + row);
            im += x * Load<U>(k.SinRows.Data() + row);
        }
        re += xLast * Load<U>(k.ReScale.Data() + c);

        const F fr = __builtin_convertvector(reinterpret_cast<I&>(re), F);
        const F fi = __builtin_convertvector(reinterpret_cast<I&>(im), F);
        const F X = Load<F>(st.StateX + c);
        const F Y = Load<F>(st.StateY + c);
        const F nx = Load<F>(k.StepXX.Data() + c) * X + Load<F>(k.StepXY.Data() + c) * Y +
                     Load<F>(k.InReX.Data() + c) * fr + Load<F>(k.InImX.Data() + c) * fi;
        const F ny = Load<F>(k.StepYX.Data() + c) * X + Load<F>(k.StepYY.Data() + c) * Y +
                     Load<F>(k.InReY.Data() + c) * fr + Load<F>(k.InImY.Data() + c) * fi;
        Store(st.StateX + c, nx);
        Store(st.StateY + c, ny);
        const F e = energyLeak * Load<F>(st.Energy + c) + nx * nx + ny * ny;
        Store(st.Energy + c, e);
        Store(st.AccRe + c, U{});
        Store(st.AccIm + c, U{});
    }
}

void BlockKernelBaseline(const TResonatorKoefs& k, const std::int16_t* samples, int from,
                         float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody<4>(k, samples, from, energyLeak, st);
}

#if defined(__x86_64__) || defined(__i386__)
#define TAVI_KERNEL_DISPATCH 1

// No fused multiply-add in any variant: it would round differently from the reference.
[[gnu::target("sse4.1")]] void BlockKernelSse41(const TResonatorKoefs& k,
                                                const std::int16_t* samples, int from,
                                                float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody<4>(k, samples, from, energyLeak, st);
}

[[gnu::target("avx2")]] void BlockKernelAvx2(const TResonatorKoefs& k,
                                             const std::int16_t* samples, int from,
                                             float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody<8>(k, samples, from, energyLeak, st);
}

[[gnu::target("avx512f")]] void BlockKernelAvx512(const TResonatorKoefs& k,
                                                  const std::int16_t* samples, int from,
                                                  float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody<16>(k, samples, from, energyLeak, st);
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
