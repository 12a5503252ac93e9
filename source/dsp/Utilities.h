#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::dsp
{
constexpr double pi = 3.14159265358979323846;

// Subnormals, infinities and NaN become +0; normal numbers and zeros of either
// sign pass. Blocks apply it only at the points they name, so it stays cheap and
// a bad value cannot circulate in a feedback path. Tested on the bits, without
// a branch, since it runs dozens of times per sample; the result equals the
// fpclassify test (FP_NORMAL or FP_ZERO pass) for every one of the 2^32 patterns.
inline float flushNonNormal (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    // Normal magnitudes run from 0x00800000 to 0x7f7fffff.
    const bool keep = magnitude - 0x00800000u < 0x7f000000u || magnitude == 0;
    const std::uint32_t kept = keep ? bits : 0u;
    float y;
    std::memcpy (&y, &kept, sizeof y);
    return y;
}

// 32-byte aligned storage for vectorised loops; null when the heap refuses.
void* alignedAlloc (std::size_t bytes) noexcept;
// Takes a pointer from alignedAlloc; null is ignored.
void alignedFree (void* p) noexcept;

void zeroFloats (float* dest, int count) noexcept;

// 1 counts as prime, and so does any negative odd number: length rounding
// relies on exactly this divisor test.
bool isPrime (int n) noexcept;
// Smallest number not below n that passes isPrime.
int nextPrime (int n) noexcept;

float linearToDb (float gain) noexcept;
float dbToLinear (float db) noexcept;

// Moves a line's history into a fresh line of n samples when it is resized.
// readOldest returns the old line's samples oldest first (a read of the old
// line's own process with silence). Growth keeps all of them, behind zeros;
// a shrink keeps the newest n.
template <typename ReadOldest>
void carryOverHistory (float* fresh, int n, int oldSize, ReadOldest readOldest)
{
    if (oldSize > 0 && oldSize <= n)
    {
        for (int i = 0; i < oldSize; ++i)
            fresh[n - oldSize + i] = readOldest();
    }
    else if (oldSize > n)
    {
        for (int i = 0; i < oldSize - n; ++i)
            readOldest();
        for (int i = 0; i < n; ++i)
            fresh[i] = readOldest();
    }
}
}
