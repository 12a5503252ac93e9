#pragma once

// Runs a test on every span-kernel table a user's processor can select: the
// baseline, and the widest one where this processor runs it. One engine per
// table side by side in the same test, so a reference that renders once
// serves both.

#include "dsp/spankernels_f.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace velmora::testing
{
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
}
