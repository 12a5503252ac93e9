#pragma once

// Runs a test on every span-kernel table a user's processor can select: the
// baseline, and the widest one, skipped where this processor lacks it. Either
// one test per table (KernelPaths), or one engine per table side by side in
// the same test (EveryKernelTable), where a reference that renders once
// serves both.

#include "dsp/spankernels_f.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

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

// A table an engine under test runs, and the name its failures carry.
struct KernelTable
{
    const velmora::dsp::spankernels_f* kernels;
    const char* name;
};

// The baseline, and the widest table where this processor runs it; otherwise
// `missing` says why it is left out.
inline std::vector<KernelTable> kernelTablesHere (std::string& missing)
{
    std::vector<KernelTable> tables { { &velmora::dsp::baselineSpanKernels(), "baseline" } };
    const velmora::dsp::spankernels_f* wide = velmora::dsp::avx2SpanKernels();
    velmora::dsp::forceBaselineSpanKernels (false);
    if (wide == nullptr)
        missing = "this processor has no AVX2: only the baseline kernels can run here";
    else if (&velmora::dsp::activeSpanKernels() != wide)
        missing = "VELMORA_KERNELS=baseline holds every reverberator on the baseline kernels";
    else
        tables.push_back ({ wide, "widest" });
    return tables;
}

// Whatever a reverberator prepares inside this scope takes `table`.
class UsingKernels
{
public:
    explicit UsingKernels (const KernelTable& table) noexcept
    {
        velmora::dsp::forceBaselineSpanKernels (table.kernels == &velmora::dsp::baselineSpanKernels());
    }
    ~UsingKernels() { velmora::dsp::forceBaselineSpanKernels (false); }
    UsingKernels (const UsingKernels&) = delete;
    UsingKernels& operator= (const UsingKernels&) = delete;
};

// Every table this processor runs in one test; the output says when the
// widest one is not among them.
class EveryKernelTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string missing;
        tables = kernelTablesHere (missing);
        if (! missing.empty())
        {
            std::cout << "[   NOTE   ] the widest kernels were not run: " << missing << std::endl;
            RecordProperty ("widest", "not run: " + missing);
        }
    }

    void TearDown() override { velmora::dsp::forceBaselineSpanKernels (false); }

    std::vector<KernelTable> tables;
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
