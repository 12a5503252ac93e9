#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <vector>

// Samples compared as bit patterns: NaNs with the same payload are equal, and
// -0 differs from +0, as a sound that must not change requires.
namespace velmora::test
{
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline bool sameBits (float a, float b) noexcept { return bitsOf (a) == bitsOf (b); }

// Every sample of got has the bits of the same sample of expected; if not, the
// message names the first that differs (its index counted from firstIndex),
// both values and bit patterns, and how many differ in all.
inline ::testing::AssertionResult bitIdentical (const float* got, const float* expected, std::size_t n, std::int64_t firstIndex = 0)
{
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (! sameBits (got[i], expected[i]) && differing++ == 0)
            first = i;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    // Streamed whole: the assertion's own stream would drop the manipulators.
    std::ostringstream text;
    text << "first difference at sample " << firstIndex + (std::int64_t) first << ": " << std::setprecision (9) << got[first]
         << " (0x" << std::hex << std::setfill ('0') << std::setw (8) << bitsOf (got[first]) << std::dec << ") instead of "
         << expected[first] << " (0x" << std::hex << std::setw (8) << bitsOf (expected[first]) << std::dec << "); "
         << differing << " of " << n << " samples differ";
    return ::testing::AssertionFailure() << text.str();
}

inline ::testing::AssertionResult bitIdentical (const std::vector<float>& got, const std::vector<float>& expected, std::int64_t firstIndex = 0)
{
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " samples instead of " << expected.size();
    return bitIdentical (got.data(), expected.data(), got.size(), firstIndex);
}
}
