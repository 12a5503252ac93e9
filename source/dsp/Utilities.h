#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace velmora::dsp
{
constexpr double pi = 3.14159265358979323846;

// Subnormals, infinities and NaN become +0; normal numbers and zeros of either
// sign pass. Blocks apply it only at the points they name, so it stays cheap and
// a bad value cannot circulate in a feedback path. Tested on the bits, as a
// branch that is nearly always predicted right: the value passes on at once,
// and the recurrences it ends are never held up by the test. The result
// equals the fpclassify test (FP_NORMAL or FP_ZERO pass) for every one of the
// 2^32 patterns.
inline float flushNonNormal (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    // Normal magnitudes run from 0x00800000 to 0x7f7fffff.
    const bool keep = magnitude - 0x00800000u < 0x7f000000u || magnitude == 0;
    if (__builtin_expect (! keep, 0))
        return 0.0f;
    return x;
}

// flushNonNormal as compares, so that loops over many samples vectorise: the
// same result for every input (NaN fails both compares).
inline float flushNonNormalCompared (float x) noexcept
{
    const float a = std::fabs (x);
    return (a >= FLT_MIN && a <= FLT_MAX) || x == 0.0f ? x : 0.0f;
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

// isPrime for 0 <= n < limit as a table filled ahead (it allocates), so that
// nextPrime below the limit is a short scan instead of trial divisions; the
// same results everywhere, searching as nextPrime beyond the table.
class primetable_f
{
public:
    // Covers [0, limit); a smaller limit than the current one keeps the table.
    void fill (int limit);
    int nextPrime (int n) const noexcept;

private:
    std::unique_ptr<std::uint64_t[]> bits;
    int size = 0;
};

float linearToDb (float gain) noexcept;
float dbToLinear (float db) noexcept;

// Moves a line's history when it is resized, inside the line's own memory
// (capacity at least n, so nothing is allocated). The old line holds oldSize
// samples, the oldest at `oldest`; afterwards the line of n samples, read from
// the returned position on, gives what a fresh line would: growth keeps every
// sample, behind n - oldSize zeros; a shrink keeps the newest n. Each kept
// sample passes through transform (a sample-by-sample function: what the old
// line's own read with silence returns). Positions only matter relative to the
// read position, so the layout need not start at 0.
template <typename Transform>
int carryOverHistory (float* line, int n, int oldSize, int oldest, Transform transform)
{
    if (oldSize <= 0)
    {
        zeroFloats (line, n);
        return 0;
    }

    // count samples from `from` to `to`, each through the transform in the
    // same pass (in place where they stay); the loop runs away from the overlap.
    const auto carry = [line, transform] (int to, int from, int count)
    {
        if (to > from)
        {
            for (int i = count - 1; i >= 0; --i)
                line[to + i] = transform (line[from + i]);
        }
        else
        {
            for (int i = 0; i < count; ++i)
                line[to + i] = transform (line[from + i]);
        }
    };

    if (oldSize <= n)
    {
        // Zeros between the newest (before `oldest`) and the oldest: the
        // older part moves up by the growth.
        const int growth = n - oldSize;
        carry (0, 0, oldest);
        carry (oldest + growth, oldest, oldSize - oldest);
        zeroFloats (line + oldest, growth);
        return oldest;
    }

    // A shrink keeps the newest n, the n positions before `oldest`, wrapping.
    if (oldest >= 2 * n)
    {
        carry (0, oldest - n, n);
        return 0;
    }
    if (oldest >= n)
    {
        // [oldest - n, oldest) wraps onto [0, n) by one subtraction.
        carry (0, n, oldest - n);
        carry (oldest - n, oldest - n, 2 * n - oldest);
        return oldest - n;
    }
    // The newest `oldest` stay at the front; the older rest follows them.
    carry (0, 0, oldest);
    carry (oldest, oldSize - (n - oldest), n - oldest);
    return oldest;
}

// A line restarted from silence at position 0 holds, after `written` writes,
// new samples at [0, written) and stale ones at [written, size). Before a run
// of count samples, zeroes every stale position a read at offset low..high
// from the write position (negative: behind it, wrapping) reaches in the run;
// all other reads see written samples. Offsets lie in [-size, size].
void zeroStaleReadsOf (float* line, int size, int written, int low, int high, int count) noexcept;
// Nearly every run finds nothing stale: that test stays inline.
inline void zeroStaleReads (float* line, int size, int written, int low, int high, int count) noexcept
{
    if (written >= 0 && count > 0)
        zeroStaleReadsOf (line, size, written, low, high, count);
}

// Zeroes the offsets [from, to) counted from `start` in a line of `size`,
// wrapping once (0 <= from, to - from <= size).
void zeroCircular (float* line, int size, int start, int from, int to) noexcept;

// The ages of the taps an owner reads from a line after each sample's write,
// as its tap table lists them.
struct tapAges
{
    const int* ages = nullptr;
    int count = 0;

    tapAges() = default;
    tapAges (const int* a, int n) noexcept
        : ages (a), count (n) {}
    const int* begin() const noexcept { return ages; }
    const int* end() const noexcept { return ages + count; }
};

// For a braced list of ages, valid while the list is.
inline tapAges agesOf (std::initializer_list<int> list) noexcept
{
    return { list.begin(), static_cast<int> (list.size()) };
}

// A line of `size` samples in a ring of `ring` (at least size) whose `pending`
// oldest samples, in read order from readPos, are zeros not yet written to
// memory. Before a run of count samples, writes the zeros the run reaches: the
// read at readPos before each sample's write, and the taps of age t after it.
// Returns the zeros still pending after the run.
int zeroPendingReads (float* line, int ring, int size, int readPos, int pending, int count, tapAges taps) noexcept;

// After a resize of a line with `pending` zeros in front: a growth puts its
// zeros in front of them, a shrink drops the oldest samples first.
inline int pendingAfterResize (int pending, int oldSize, int n) noexcept
{
    if (oldSize <= 0)
        return n;
    if (n >= oldSize)
        return pending + (n - oldSize);
    const int left = pending - (oldSize - n);
    return left > 0 ? left : 0;
}

// Counts a run of count samples into a lazy restart's `written`; -1 once every
// position of lines up to `longest` has been written.
inline void advanceWritten (int& written, int longest, int count) noexcept
{
    if (written < 0)
        return;
    written = count >= longest - written ? -1 : written + count;
}

// Grows a ring of `capacity` samples (0, or a power of two) to the next power of
// two that holds n. The line, the `size` samples written before `pos`, moves
// oldest first to the start of the new ring and `pos` follows it; the rest is
// zeros. Returns the new storage, or the old one when it is already large
// enough; frees what it replaces.
float* reserveRing (float* ring, int& capacity, int& pos, int size, int n);

// Grows a line's memory to at least `samples`, keeping the first `used` values
// (a line's state survives a reservation). Returns the new storage, or the old
// one when it is already large enough; frees what it replaces.
float* reserveFloats (float* storage, int& capacity, int samples, int used);
}
