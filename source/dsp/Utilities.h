#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace velmora::dsp
{
constexpr double pi = 3.14159265358979323846;

// Subnormals, infinities and NaN become +0; normal numbers and zeros of either
// sign pass. Blocks apply it only at the points they name, so it stays cheap and
// a bad value cannot circulate in a feedback path.
inline float flushNonNormal (float x) noexcept
{
    const int kind = std::fpclassify (x);
    return (kind == FP_NORMAL || kind == FP_ZERO) ? x : 0.0f;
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

// Moves a line's history when it is resized, inside the line's own memory
// (capacity at least n, so nothing is allocated). The old line holds oldSize
// samples, the oldest at `oldest`; afterwards line[0, n) holds them oldest
// first, each passed through transform (a sample-by-sample function: what the
// old line's own read with silence returns). Growth keeps all of them, behind
// zeros; a shrink keeps the newest n.
template <typename Transform>
void carryOverHistory (float* line, int n, int oldSize, int oldest, Transform transform)
{
    if (oldSize <= 0)
    {
        zeroFloats (line, n);
        return;
    }

    std::rotate (line, line + oldest, line + oldSize);
    const int kept = oldSize <= n ? oldSize : n;
    float* from = line + (oldSize - kept);
    for (int i = 0; i < kept; ++i)
        from[i] = transform (from[i]);

    if (oldSize <= n)
    {
        std::memmove (line + (n - oldSize), line, static_cast<std::size_t> (oldSize) * sizeof (float));
        zeroFloats (line, n - oldSize);
    }
    else
    {
        std::memmove (line, from, static_cast<std::size_t> (n) * sizeof (float));
    }
}

// Grows a line's memory to at least `samples`, keeping the first `used` values
// (a line's state survives a reservation). Returns the new storage, or the old
// one when it is already large enough; frees what it replaces.
float* reserveFloats (float* storage, int& capacity, int samples, int used);
}
