#include "dsp/Utilities.h"
#include "FloatBits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace velmora::dsp;
using velmora::test::bitsOf;

TEST (FlushNonNormal, PassesNormalsAndZerosOnly)
{
    struct Row
    {
        const char* name;
        float in;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        { "subnormal", 1.0e-40f, 0.0f },
        { "negative subnormal", -1.0e-40f, 0.0f },
        { "smallest subnormal", std::numeric_limits<float>::denorm_min(), 0.0f },
        { "smallest normal", std::numeric_limits<float>::min(), std::numeric_limits<float>::min() },
        { "small normal", 1.0e-30f, 1.0e-30f },
        { "one", 1.0f, 1.0f },
        { "largest", std::numeric_limits<float>::max(), std::numeric_limits<float>::max() },
        { "plus infinity", inf, 0.0f },
        { "minus infinity", -inf, 0.0f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "zero", 0.0f, 0.0f },
    };
    for (const auto& row : rows)
    {
        const float out = flushNonNormal (row.in);
        EXPECT_EQ (out, row.expected) << row.name;
        EXPECT_FALSE (std::signbit (out) && row.expected == 0.0f) << row.name << ": flushed values are +0";
    }

    const float negZero = flushNonNormal (-0.0f);
    EXPECT_EQ (negZero, 0.0f);
    EXPECT_TRUE (std::signbit (negZero)) << "-0 passes unchanged";
}

// The bit test against the classification it replaces: every pattern around
// each class boundary, both signs, and a sweep across all the others.
TEST (FlushNonNormal, MatchesTheClassificationOnEveryBoundary)
{
    auto classified = [] (float x)
    {
        const int kind = std::fpclassify (x);
        return (kind == FP_NORMAL || kind == FP_ZERO) ? x : 0.0f;
    };
    auto check = [&] (std::uint32_t pattern)
    {
        float x;
        std::memcpy (&x, &pattern, sizeof x);
        ASSERT_EQ (bitsOf (flushNonNormal (x)), bitsOf (classified (x))) << std::hex << pattern;
    };

    for (std::uint32_t sign : { 0u, 0x80000000u })
        for (std::uint32_t edge : { 0u, 0x00800000u, 0x7f800000u, 0x7fffffffu })
            for (std::uint32_t d = 0; d < 4096; ++d)
            {
                check (sign | ((edge + d) & 0x7fffffffu));
                check (sign | ((edge - d) & 0x7fffffffu));
            }
    for (std::uint64_t pattern = 0; pattern < (1ull << 32); pattern += 4099)
        check ((std::uint32_t) pattern);
}

TEST (AlignedAlloc, ResultsAre32ByteAlignedAndUsable)
{
    for (std::size_t bytes : { 0u, 1u, 3u, 4u, 31u, 32u, 33u, 100u, 4096u, 131072u })
    {
        auto* p = static_cast<unsigned char*> (alignedAlloc (bytes));
        ASSERT_NE (p, nullptr) << bytes;
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (p) % 32, 0u) << bytes;
        for (std::size_t i = 0; i < bytes; ++i) // the sanitizer build checks the bounds
            p[i] = static_cast<unsigned char> (i);
        alignedFree (p);
    }
    alignedFree (nullptr);
}

TEST (AlignedAlloc, RefusesASizeThatWouldWrapAround)
{
    EXPECT_EQ (alignedAlloc (std::numeric_limits<std::size_t>::max() - 10), nullptr);
}

TEST (ZeroFloats, ClearsExactlyCount)
{
    float data[8];
    for (float& x : data)
        x = 7.0f;
    zeroFloats (data + 1, 5);
    const float expected[8] = { 7, 0, 0, 0, 0, 0, 7, 7 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (data[i], expected[i]) << i;

    zeroFloats (data, 0);
    zeroFloats (data, -3);
    zeroFloats (nullptr, 4);
    EXPECT_EQ (data[0], 7.0f);
}

TEST (Primes, DivisorTestAndNextPrime)
{
    struct Row
    {
        int n;
        bool prime;
        int next;
    };
    const Row rows[] = {
        { -5, true, -5 }, // negative odd: the divisor range is empty
        { -4, false, -3 },
        { 0, false, 1 },
        { 1, true, 1 },
        { 2, true, 2 },
        { 3, true, 3 },
        { 4, false, 5 },
        { 9, false, 11 },
        { 25, false, 29 },
        { 48, false, 53 },
        { 49, false, 53 }, // 7 = trunc(sqrt(49)) is inside the divisor range
        { 121, false, 127 },
        { 441, false, 443 },
        { 7919, true, 7919 },
        { 32768, false, 32771 },
        { 1046527, true, 1046527 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (isPrime (row.n), row.prime) << row.n;
        EXPECT_EQ (nextPrime (row.n), row.next) << row.n;
    }
}

TEST (Decibels, Conversions)
{
    EXPECT_EQ (linearToDb (1.0f), 0.0f);
    EXPECT_EQ (linearToDb (10.0f), 20.0f);
    EXPECT_NEAR (linearToDb (0.5f), -6.0206f, 1e-4f);
    const float minusInf = linearToDb (0.0f);
    EXPECT_TRUE (std::isinf (minusInf) && minusInf < 0.0f);

    EXPECT_NEAR (dbToLinear (-6.0f), 0.501187f, 1e-6f);
    EXPECT_EQ (dbToLinear (0.0f), 1.0f);
    EXPECT_EQ (dbToLinear (20.0f), 10.0f);
    for (float db : { -96.0f, -40.5f, -3.0f, 0.0f, 12.0f })
        EXPECT_NEAR (linearToDb (dbToLinear (db)), db, 1e-4f) << db;

    // The logarithms are float, the scaling double; expected bits from an
    // independent evaluation in that precision.
    EXPECT_EQ (linearToDb (1.2f), 0x1.956876p+0f);
    EXPECT_EQ (linearToDb (0.8f), -0x1.f02de2p+0f);
    EXPECT_EQ (dbToLinear (-6.0f), 0x1.009b9cp-1f);
    EXPECT_EQ (dbToLinear (3.5f), 0x1.7f094cp+0f);
}

// The compare form used by bulk loops gives flushNonNormal's result, bit for
// bit, for every class of value and a spread of bit patterns.
TEST (FlushNonNormal, ComparedFormGivesTheSameBits)
{
    std::vector<float> values = { 0.0f, -0.0f, FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN * 0.5f, 1.0f, -3.5f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), std::nextafter (FLT_MIN, 0.0f) };
    for (uint32_t u = 0; u < 0xffffff00u; u += 0x00fff1u)
    {
        float x;
        std::memcpy (&x, &u, sizeof x);
        values.push_back (x);
    }
    for (float x : values)
        ASSERT_EQ (bitsOf (flushNonNormalCompared (x)), bitsOf (flushNonNormal (x))) << std::hexfloat << x;
}

// Trying only prime divisors below 1024 finds the same numbers as trying every
// odd one, below, across and above the end of the table.
TEST (Primes, NextPrimeMatchesTheOddDivisorDefinition)
{
    auto naive = [] (int n)
    {
        for (int i = n;; ++i)
        {
            if (i == 2)
                return i;
            bool divisible = i % 2 == 0;
            const double limit = std::trunc (std::sqrt (static_cast<double> (i))) + 1.0;
            for (int d = 3; ! divisible && static_cast<double> (d) < limit; d += 2)
                divisible = i % d == 0;
            if (! divisible)
                return i;
        }
    };
    std::vector<int> inputs;
    for (int n = -101; n < 300000; n += 7)
        inputs.push_back (n);
    for (int centre : { 1023 * 1023, 1024 * 1024, 1025 * 1025, 1031 * 1031, 1033 * 1031, 2039 * 2039 })
        for (int n = centre - 40; n < centre + 40; ++n)
            inputs.push_back (n);
    for (int n : inputs)
        ASSERT_EQ (nextPrime (n), naive (n)) << n;
}

// The table answers as the search does, inside it, at its end and beyond.
TEST (Primes, TableMatchesNextPrime)
{
    for (int limit : { 5000, 4096, 4099 }) // a partial last word, a whole one, a prime just past the end
    {
        primetable_f table;
        table.fill (limit);
        table.fill (100); // a smaller limit keeps the table
        for (int n = -20; n < 6000; ++n)
            ASSERT_EQ (table.nextPrime (n), nextPrime (n)) << limit << ": " << n;
    }
}
