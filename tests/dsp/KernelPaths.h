#pragma once

// Runs a test on every span-kernel table a user's processor can select: the
// baseline, and the widest one, skipped where this processor lacks it.

#include "dsp/spankernels_f.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::testing
{
enum class KernelPath
{
    baseline,
    widest
};

class KernelPaths : public ::testing::TestWithParam<KernelPath>
{
protected:
    void SetUp() override
    {
        if (GetParam() == KernelPath::widest && velmora::dsp::avx2SpanKernels() == nullptr)
            GTEST_SKIP() << "this processor has no AVX2: only the baseline kernels can run here";
        velmora::dsp::forceBaselineSpanKernels (GetParam() == KernelPath::baseline);
        if (GetParam() == KernelPath::widest && &velmora::dsp::activeSpanKernels() != velmora::dsp::avx2SpanKernels())
            GTEST_SKIP() << "VELMORA_KERNELS=baseline holds every reverberator on the baseline kernels";
    }

    void TearDown() override { velmora::dsp::forceBaselineSpanKernels (false); }

    // The table a reverberator prepared now takes.
    static const velmora::dsp::spankernels_f& expectedKernels()
    {
        return GetParam() == KernelPath::baseline ? velmora::dsp::baselineSpanKernels() : *velmora::dsp::avx2SpanKernels();
    }
};

inline std::string kernelPathName (const ::testing::TestParamInfo<KernelPath>& info)
{
    return info.param == KernelPath::baseline ? "baseline" : "widest";
}
}

#define VELMORA_ON_EVERY_KERNEL_PATH(suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P (Kernels,                                                                                          \
                              suite,                                                                                            \
                              ::testing::Values (velmora::testing::KernelPath::baseline, velmora::testing::KernelPath::widest), \
                              velmora::testing::kernelPathName)
