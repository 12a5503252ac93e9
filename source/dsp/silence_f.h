#pragma once

#include "allpassdelay_f.h"
#include "biquadfilter_f.h"
#include "fifodelay_f.h"
#include "onepole_f.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmora::dsp
{
// Exact silence for the reverberators' idle path. A state counts as silent
// only when its bit pattern is that of +0.0f: -0, subnormals and NaN are
// signal. With every state +0 and +0 input, each block maps its state to +0
// again and outputs +0, provided its coefficients cannot turn a +0 product
// into -0 where it matters (the fixed-point checks below).
namespace silence
{
    inline std::uint32_t bits (float x) noexcept
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    // Integer OR over the samples: no branch per sample, so it vectorises.
    inline bool allPositiveZero (const float* x, int count) noexcept
    {
        std::uint32_t any = 0;
        for (int i = 0; i < count; ++i)
            any |= bits (x[i]);
        return any == 0;
    }

    inline bool positiveZero (float x) noexcept { return bits (x) == 0; }

    // Length of the leading run of +0 samples on both channels.
    inline int leadingZeros (const float* left, const float* right, int count) noexcept
    {
        int i = 0;
        while (i < count && (bits (left[i]) | bits (right[i])) == 0)
            ++i;
        return i;
    }

    // A ring position n steps on: once per line and block, never per sample.
    inline int forward (int pos, int n, int size) noexcept
    {
        return size > 0 ? static_cast<int> ((static_cast<long long> (pos) + n) % size) : pos;
    }

    inline int backward (int pos, int n, int size) noexcept
    {
        if (size <= 0)
            return pos;
        const int p = static_cast<int> ((static_cast<long long> (pos) - n) % size);
        return p < 0 ? p + size : p;
    }

    // Whether the `count` positions of a ring (length mask + 1) from `start`
    // on are all +0.
    inline bool ringPositiveZero (const float* ring, int mask, int start, int count) noexcept
    {
        const int first = count < mask + 1 - start ? count : mask + 1 - start;
        return allPositiveZero (ring + start, first) && allPositiveZero (ring, count - first);
    }

    // A resting line's ring still holds, ahead of its writes, what it kept from
    // before the rest: the positions the line moves onto get the zeros its
    // writes would store until the writes have gone round the ring once.
    // `stale` counts those positions still ahead (staleAhead when the rest begins).
    inline int staleAhead (const fifodelay_f& line) noexcept { return line.size > 0 ? line.capacity - line.size : 0; }

    // n writes of +0 from `pos` on, into a ring that holds only zeros but for
    // the `stale` positions ahead.
    inline void writeZeros (float* ring, int mask, int& pos, int n, int& stale) noexcept
    {
        const int fresh = n < stale ? n : stale;
        zeroCircular (ring, mask + 1, pos, 0, fresh);
        stale -= fresh;
        pos = static_cast<int> ((static_cast<long long> (pos) + n) & mask);
    }

    // n samples of +0 input into a silent line.
    inline void advance (fifodelay_f& line, int n, int& stale) noexcept
    {
        if (line.size > 0 && n > 0)
            writeZeros (line.buffer, line.mask, line.pos, n, stale);
    }

    inline bool silent (const fifodelay_f& line) noexcept
    {
        return line.size == 0 || ringPositiveZero (line.buffer, line.mask, (line.pos - line.size) & line.mask, line.size);
    }

    // The all-pass line keeps its input unflushed, so with a gain of 0.5 or more
    // the smallest subnormals circulate for good. Such a line rests all the
    // same when +0 input stores every value it reads as it is (0 + g z == z)
    // and the output flushes to +0: it is its own fixed point (advance).
    inline bool silent (const allpassdelay_f& a) noexcept
    {
        if (a.size <= 0 || ringPositiveZero (a.buffer, a.mask, (a.pos - a.size) & a.mask, a.size))
            return true;
        for (int i = 0; i < a.size; ++i)
        {
            const float z = a.sample (i);
            const float w = 0.0f + a.gain * z;
            if (bits (w) != bits (z) || bits (flushNonNormal (z - a.gain * w)) != 0)
                return false;
        }
        return true;
    }

    // For a line of +0 as for a fixed line; one holding fixed points (-1) moves
    // them on every write.
    inline int staleAhead (const allpassdelay_f& a) noexcept
    {
        if (a.size <= 0)
            return 0;
        return ringPositiveZero (a.buffer, a.mask, (a.pos - a.size) & a.mask, a.size) ? a.capacity - a.size : -1;
    }

    // n samples of +0 input into a silent all-pass: each write stores the value
    // read size samples before it, so fixed points move round the ring as they
    // are. In runs of at most size, so no run reads what it writes (source and
    // destination may overlap in memory, never in time).
    inline void advance (allpassdelay_f& a, int n, int& stale) noexcept
    {
        if (a.size <= 0 || n <= 0)
            return;
        if (stale >= 0)
        {
            writeZeros (a.buffer, a.mask, a.pos, n, stale);
            return;
        }
        for (int done = 0; done < n;)
        {
            const int from = (a.pos - a.size) & a.mask;
            int run = n - done < a.size ? n - done : a.size;
            run = run < a.capacity - from ? run : a.capacity - from;
            run = run < a.capacity - a.pos ? run : a.capacity - a.pos;
            if (from != a.pos)
                std::memmove (a.buffer + a.pos, a.buffer + from, static_cast<std::size_t> (run) * sizeof (float));
            a.pos = (a.pos + run) & a.mask;
            done += run;
        }
    }

    // (b1 x1 + b2 x2) + b0 x only gives -0 when all three products are -0.
    inline bool silent (const biquadfilter_f& f) noexcept
    {
        const bool negativeZeroOut = std::signbit (f.b0) && std::signbit (f.b1) && std::signbit (f.b2);
        return ! negativeZeroOut && (bits (f.x1) | bits (f.x2) | bits (f.y1) | bits (f.y2)) == 0;
    }

    // The stored b2 x + a2 y is -0 when both coefficients are negative.
    inline bool silent (const onepole_f& f) noexcept
    {
        return ! (std::signbit (f.b2) && std::signbit (f.a2)) && positiveZero (f.state);
    }
}
}
