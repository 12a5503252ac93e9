#pragma once

#include <cstring>

namespace velmora::dsp
{
// Copies between a delay line's memory and a run of samples, for the
// reverberators' stage-by-stage loops: each is at most two contiguous parts.

inline void copy (float* to, const float* from, int n) noexcept
{
    if (n > 0)
        std::memcpy (to, from, static_cast<std::size_t> (n) * sizeof (float));
}

// n samples of a ring of mask + 1 (a power of two) from position `start` on,
// n <= mask + 1.
inline void readRing (const float* ring, int mask, int start, float* out, int n) noexcept
{
    start &= mask;
    const int first = n < mask + 1 - start ? n : mask + 1 - start;
    copy (out, ring + start, first);
    copy (out + first, ring, n - first);
}

// Of a run longer than the ring only the last mask + 1 samples stay.
inline void writeRing (float* ring, int mask, int start, const float* in, int n) noexcept
{
    if (n > mask + 1)
    {
        start += n - (mask + 1);
        in += n - (mask + 1);
        n = mask + 1;
    }
    start &= mask;
    const int first = n < mask + 1 - start ? n : mask + 1 - start;
    copy (ring + start, in, first);
    copy (ring, in + first, n - first);
}

// n samples of a line of `size` from position `start` on (-size <= start <
// size), and into it from `start` on (0 <= start < size); n <= size.
inline void readLine (const float* line, int size, int start, float* out, int n) noexcept
{
    if (start < 0)
        start += size;
    const int first = n < size - start ? n : size - start;
    copy (out, line + start, first);
    copy (out + first, line, n - first);
}

inline void writeLine (float* line, int size, int start, const float* in, int n) noexcept
{
    const int first = n < size - start ? n : size - start;
    copy (line + start, in, first);
    copy (line, in + first, n - first);
}
}
