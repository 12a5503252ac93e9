#pragma once

#include "LateReverbSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmora::test
{
// Checks a render at the given sample indices against a stored table. With
// VELMORA_PRINT_GOLDEN set it prints a fresh table instead, for when a change in
// sound is intended.
inline void checkGolden (const char* name, const StereoOut& out, const std::vector<int>& at, const std::vector<float>& expectedLeft, const std::vector<float>& expectedRight)
{
    if (std::getenv ("VELMORA_PRINT_GOLDEN") != nullptr)
    {
        for (const auto* side : { &out.left, &out.right })
        {
            std::printf ("%s: {", name);
            for (int i : at)
                std::printf (" %.9gf,", static_cast<double> ((*side)[static_cast<size_t> (i)]));
            std::printf (" }\n");
        }
        return;
    }
    ASSERT_EQ (expectedLeft.size(), at.size()) << name;
    ASSERT_EQ (expectedRight.size(), at.size()) << name;
    // A little room for the platform's transcendental functions in the designs.
    for (size_t k = 0; k < at.size(); ++k)
    {
        const auto i = static_cast<size_t> (at[k]);
        EXPECT_NEAR (out.left[i], expectedLeft[k], 1e-6f + 1e-4f * std::abs (expectedLeft[k])) << name << " left sample " << i;
        EXPECT_NEAR (out.right[i], expectedRight[k], 1e-6f + 1e-4f * std::abs (expectedRight[k])) << name << " right sample " << i;
    }
}

// Indices of the golden tables: after the first arrivals, through the build-up.
inline std::vector<int> goldenIndices()
{
    std::vector<int> at;
    for (int k = 0; k < 12; ++k)
        at.push_back (1600 + 375 * k);
    return at;
}
}
