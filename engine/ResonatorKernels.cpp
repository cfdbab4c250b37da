#include "engine/ResonatorKernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Ends the block for the W notes from c: adds the last sample with ReScale to the integer
// sums re and im, advances the resonators and updates their energy.
template <int W>
[[gnu::always_inline]] inline void FinishGroup(const TResonatorKoefs& k, int c,
                                               const typename TLanes<W>::U& sumRe,
                                               const typename TLanes<W>::U& sumIm,
                                               std::uint32_t xLast, float energyLeak,
                                               TResonatorState st) noexcept
{
    using U = typename TLanes<W>::U;
    using I = typename TLanes<W>::I;
    using F = typename TLanes<W>::F;
    U re = sumRe + xLast * Load<U>(k.ReScale.Data() + c);
    U im = sumIm;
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

inline std::uint32_t AsUnsigned(std::int16_t x) noexcept
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(x));
}

// The general form: one 32-bit multiply-add per note and sample.
template <int W>
[[gnu::always_inline]] inline void BlockKernelBody(const TResonatorKoefs& k,
                                                   const std::int16_t* samples, int from,
                                                   float energyLeak,
                                                   TResonatorState st) noexcept
{
    using U = typename TLanes<W>::U;
    const int padded = k.PaddedCount; // a multiple of every W
    const int last = k.Decimation - 1;
    for (int c = 0; c < padded; c += W) {
        // The group's accumulators stay in registers while the block's samples go by.
        U re = Load<U>(st.AccRe + c);
        U im = Load<U>(st.AccIm + c);
        for (int j = from; j < last; ++j) {
            const std::uint32_t x = AsUnsigned(samples[j]);
            const std::size_t row = static_cast<std::size_t>(j) * padded + c;
            re += x * Load<U>(k.CosRows.Data() + row);
            im += x * Load<U>(k.SinRows.Data() + row);
        }
        FinishGroup<W>(k, c, re, im, AsUnsigned(samples[last]), energyLeak, st);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define TAVI_KERNEL_DISPATCH 1

// The paired form, for sets whose in-block weights all fit 16 bits (TResonatorKoefs::
// FitsInt16): one multiply-add-pairs instruction takes two samples times two weights for
// every note at once. Its 32-bit sum wraps exactly like the sum of the two products, so it
// agrees with the general form to the bit.
//
// The body is a macro because it must be compiled inside each target's own function to
// use that target's instructions.
#define TAVI_PAIRED_KERNEL(W, M, LOAD, SPLAT, MULADDPAIRS)                                 \
    do {                                                                                   \
        using U = typename TLanes<W>::U;                                                   \
        const int padded = k.PaddedCount;                                                  \
        const int last = k.Decimation - 1;                                                 \
        const int pairs = k.Decimation / 2;                                                \
        /* Two samples per word, low half first; samples already in the sums, and the */   \
        /* block's last sample, count as 0 here. */                                        \
        for (int p = 0; p < pairs; ++p) {                                                  \
            const int j = 2 * p;                                                           \
            const std::uint32_t lo =                                                       \
                j >= from && j < last ? static_cast<std::uint16_t>(samples[j]) : 0u;       \
            const std::uint32_t hi =                                                       \
                j + 1 >= from && j + 1 < last ? static_cast<std::uint16_t>(samples[j + 1]) \
                                              : 0u;                                        \
            st.SamplePairs[p] = lo | hi << 16;                                             \
        }                                                                                  \
        for (int c = 0; c < padded; c += W) {                                              \
            M re = LOAD(st.AccRe + c);                                                     \
            M im = LOAD(st.AccIm + c);                                                     \
            for (int p = 0; p < pairs; ++p) {                                              \
                const M x = SPLAT(static_cast<int>(st.SamplePairs[p]));                    \
                const std::size_t row = static_cast<std::size_t>(p) * padded + c;          \
                re = MULADDPAIRS(re, x, LOAD(k.CosPairs.Data() + row));                    \
                im = MULADDPAIRS(im, x, LOAD(k.SinPairs.Data() + row));                    \
            }                                                                              \
            U reU, imU;                                                                    \
            std::memcpy(&reU, &re, sizeof reU);                                            \
            std::memcpy(&imU, &im, sizeof imU);                                            \
            FinishGroup<W>(k, c, reU, imU, AsUnsigned(samples[last]), energyLeak, st);     \
        }                                                                                  \
    } while (false)

#define TAVI_LOAD128(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
#define TAVI_MADD128(acc, x, w) _mm_add_epi32((acc), _mm_madd_epi16((x), (w)))
#define TAVI_LOAD256(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define TAVI_MADD256(acc, x, w) _mm256_add_epi32((acc), _mm256_madd_epi16((x), (w)))
#define TAVI_LOAD512(p) _mm512_loadu_si512(p)
#define TAVI_MADD512(acc, x, w) _mm512_add_epi32((acc), _mm512_madd_epi16((x), (w)))

// No fused multiply-add in any variant: it would round differently from the reference.
void BlockKernelBaseline(const TResonatorKoefs& k, const std::int16_t* samples, int from,
                         float energyLeak, TResonatorState st) noexcept
{
    if (k.FitsInt16)
        TAVI_PAIRED_KERNEL(4, __m128i, TAVI_LOAD128, _mm_set1_epi32, TAVI_MADD128);
    else
        BlockKernelBody<4>(k, samples, from, energyLeak, st);
}

[[gnu::target("sse4.1")]] void BlockKernelSse41(const TResonatorKoefs& k,
                                                const std::int16_t* samples, int from,
                                                float energyLeak, TResonatorState st) noexcept
{
    if (k.FitsInt16)
        TAVI_PAIRED_KERNEL(4, __m128i, TAVI_LOAD128, _mm_set1_epi32, TAVI_MADD128);
    else
        BlockKernelBody<4>(k, samples, from, energyLeak, st);
}

[[gnu::target("avx2")]] void BlockKernelAvx2(const TResonatorKoefs& k,
                                             const std::int16_t* samples, int from,
                                             float energyLeak, TResonatorState st) noexcept
{
    if (k.FitsInt16)
        TAVI_PAIRED_KERNEL(8, __m256i, TAVI_LOAD256, _mm256_set1_epi32, TAVI_MADD256);
    else
        BlockKernelBody<8>(k, samples, from, energyLeak, st);
}

[[gnu::target("avx512f,avx512bw")]] void BlockKernelAvx512(const TResonatorKoefs& k,
                                                           const std::int16_t* samples,
                                                           int from, float energyLeak,
                                                           TResonatorState st) noexcept
{
    if (k.FitsInt16)
        TAVI_PAIRED_KERNEL(16, __m512i, TAVI_LOAD512, _mm512_set1_epi32, TAVI_MADD512);
    else
        BlockKernelBody<16>(k, samples, from, energyLeak, st);
}

#else

void BlockKernelBaseline(const TResonatorKoefs& k, const std::int16_t* samples, int from,
                         float energyLeak, TResonatorState st) noexcept
{
    BlockKernelBody<4>(k, samples, from, energyLeak, st);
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
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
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
