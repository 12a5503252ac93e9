/*
 * Builds the SSE2 table by including the kernels in a namespace of their own, and decides which
 * table callers get. The AVX2 one is returned only when the build has it, the processor reports
 * it, and neither the environment nor the force flag asks for the baseline. The flag is read on
 * each call, so it can be switched while running.
 */
#include "spankernels_f.h"

#include <cfloat>
#include <climits>

#include <immintrin.h>
#include <iterator>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace velmora::dsp
{
namespace sse2
{
    constexpr const char* kernelSetName = "SSE2";
#include "spankernels_impl.h"
} // namespace sse2

#if VELMORA_AVX2_KERNELS
namespace avx2
{
    extern const spankernels_f table;
}
#endif

namespace
{
    std::atomic<bool> baselineForced { false };

    bool baselineRequested() noexcept
    {
        const char* v = std::getenv ("VELMORA_KERNELS");
        return v != nullptr && std::strcmp (v, "baseline") == 0;
    }
} // namespace

const spankernels_f& baselineSpanKernels() noexcept { return sse2::table; }

const spankernels_f* avx2SpanKernels() noexcept
{
#if VELMORA_AVX2_KERNELS
    // The processor's answer, asked once.
    static const bool supported = __builtin_cpu_supports ("avx2");
    return supported ? &avx2::table : nullptr;
#else
    return nullptr;
#endif
}

const spankernels_f& activeSpanKernels() noexcept
{
    // Read on the first call only; later changes to the variable have no effect.
    static const bool requested = baselineRequested();
    const spankernels_f* wide = avx2SpanKernels();
    if (requested || baselineForced.load (std::memory_order_relaxed) || wide == nullptr)
        return baselineSpanKernels();
    return *wide;
}

void forceBaselineSpanKernels (bool force) noexcept { baselineForced.store (force, std::memory_order_relaxed); }
}
