#pragma once

#include "allpassdelay_f.h"
#include "biquadfilter_f.h"
#include "fifodelay_f.h"
#include "onepole_f.h"

#include <cstdint>
#include <cstring>

namespace velmora::dsp
{
// The reverberators' idle path. Once their input has been exact +0 for a while
// and every value they hold has fallen to the floor below, they drop what is
// left and rest: the state counts as +0 and only what moves without signal
// moves, until a sample wakes them.
namespace silence
{
    // 1e-15 (-300 dBFS), in every state value and output sample: far below
    // what any listener or 24-bit converter can reproduce (-144 dBFS), and far
    // above the limit cycles of rounded-off arithmetic (about 1e-37 under
    // flush-to-zero), which never decay. What a rest drops lies below it.
    inline constexpr float quietFloor = 1.0e-15f;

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

    // |x| <= limit on the magnitude bits: NaN and infinity lie above every
    // limit. Integer arithmetic without a branch per sample (SSE2 as it is).
    inline bool allBelow (const float* x, int count, float limit) noexcept
    {
        const std::uint32_t top = bits (limit);
        std::uint32_t above = 0;
        for (int i = 0; i < count; ++i)
            above |= top - (bits (x[i]) & 0x7fffffffu);
        return (above & 0x80000000u) == 0;
    }

    inline bool below (float x, float limit) noexcept { return (bits (x) & 0x7fffffffu) <= bits (limit); }

    // Length of the leading run of +0 samples on both channels.
    inline int leadingZeros (const float* left, const float* right, int count) noexcept
    {
        if (allPositiveZero (left, count) && allPositiveZero (right, count))
            return count;
        int i = 0;
        while (i < count && (bits (left[i]) | bits (right[i])) == 0)
            ++i;
        return i;
    }

    // Length of the leading run of samples below `limit` on both channels.
    inline int leadingBelow (const float* left, const float* right, int count, float limit) noexcept
    {
        if (allBelow (left, count, limit) && allBelow (right, count, limit))
            return count;
        int i = 0;
        while (i < count && below (left[i], limit) && below (right[i], limit))
            ++i;
        return i;
    }

    // A ring position n steps on: once per line and block, never per sample.
    // A block is shorter than almost every line, so the division is rare.
    inline int forward (int pos, int n, int size) noexcept
    {
        if (size <= 0)
            return pos;
        if (pos >= 0 && pos < size && n >= 0 && n < size)
            return pos + n >= size ? pos + n - size : pos + n;
        return static_cast<int> ((static_cast<long long> (pos) + n) % size);
    }

    inline int backward (int pos, int n, int size) noexcept
    {
        if (size <= 0)
            return pos;
        if (pos >= 0 && pos < size && n >= 0 && n < size)
            return pos - n < 0 ? pos - n + size : pos - n;
        const int p = static_cast<int> ((static_cast<long long> (pos) - n) % size);
        return p < 0 ? p + size : p;
    }

    // `count` positions of a ring of `length` from `start` on.
    struct ring
    {
        const float* data = nullptr;
        int length = 0;
        int start = 0;
        int count = 0;
    };

    // The line of a fixed delay: the positions its reads still reach.
    inline ring lineOf (const fifodelay_f& line) noexcept
    {
        return { line.buffer, line.capacity, line.size > 0 ? (line.pos - line.size) & line.mask : 0, line.size };
    }

    inline ring lineOf (const allpassdelay_f& a) noexcept { return { a.buffer, a.capacity, a.size > 0 ? (a.pos - a.size) & a.mask : 0, a.size }; }

    // A ring read all over (modulated and nested lines).
    inline ring whole (const float* buffer, int size) noexcept { return { buffer, size, 0, size }; }

    // Positions [from, from + n) of the ring below the state floor.
    inline bool belowFloor (const ring& r, int from, int n) noexcept
    {
        int p = r.start + from;
        if (p >= r.length)
            p -= r.length;
        const int first = n < r.length - p ? n : r.length - p;
        return allBelow (r.data + p, first, quietFloor) && allBelow (r.data, n - first, quietFloor);
    }

    // The quiet check, spread over the blocks of a quiet stretch: each step
    // reads at most `budget` samples, ring after ring, so no block pays for
    // the whole state. A ring is taken as it stands when the scan reaches it.
    class floorScan
    {
    public:
        enum result
        {
            underWay,
            allBelowFloor,
            above
        };

        void restart() noexcept
        {
            next = 0;
            done = 0;
        }

        bool started() const noexcept { return next > 0 || done > 0; }

        // ringAt (k) gives ring k of numRings.
        template <typename RingAt>
        result step (RingAt&& ringAt, int numRings, int budget) noexcept
        {
            while (next < numRings)
            {
                if (done == 0)
                    current = ringAt (next);
                const int left = current.count - done;
                const int n = left < budget ? left : budget;
                if (! belowFloor (current, done, n))
                {
                    restart();
                    return above;
                }
                done += n;
                budget -= n;
                if (done >= current.count)
                {
                    ++next;
                    done = 0;
                }
                else if (budget <= 0)
                {
                    return underWay;
                }
            }
            restart();
            return allBelowFloor;
        }

    private:
        int next = 0;
        int done = 0;
        ring current;
    };

    // The way into a rest, shared by the reverberators: quietCheckInterval
    // quiet samples in a row (the caller says what quiet is), then the floor
    // scan of the rings, scanPerSample per sample processed; a resize (a new
    // line shape) starts the scan over.
    inline constexpr int quietCheckInterval = 4096;
    inline constexpr int scanPerSample = 64;

    class quietWatch
    {
    public:
        // True once every ring lies below the floor; the caller then checks
        // its other states and begins the rest, or waits for the next stretch.
        // lineShape () is asked only once the stretch is long enough.
        template <typename LineShape, typename RingAt>
        bool note (bool quiet, LineShape&& lineShape, RingAt&& ringAt, int numRings, int count) noexcept
        {
            if (! quiet)
            {
                quietSamples = 0;
                scan.restart();
                return false;
            }

            if (quietSamples < quietCheckInterval)
            {
                quietSamples += count;
                return false;
            }

            const std::uintptr_t shape = lineShape();
            if (! scan.started() || shape != scanShape)
            {
                scan.restart();
                scanShape = shape;
            }
            const floorScan::result r = scan.step (ringAt, numRings, count * scanPerSample);
            if (r == floorScan::underWay)
                return false;
            quietSamples = 0;
            return r == floorScan::allBelowFloor;
        }

        // A stretch the watch did not see (another path ran) counts from 0 again.
        void interrupt() noexcept { quietSamples = 0; }

    private:
        int quietSamples = 0;
        std::uintptr_t scanShape = 0;
        floorScan scan;
    };

    // A resting ring still holds, ahead of its writes, what it kept from before
    // the rest: the positions the writes move onto get the zeros the writes
    // would store until they have gone round the ring once. `stale` counts the
    // positions still to be written (the ring length when the rest begins).
    inline void writeZeros (float* buffer, int length, int pos, int n, int& stale) noexcept
    {
        const int fresh = n < stale ? n : stale;
        if (fresh <= 0)
            return;
        zeroCircular (buffer, length, pos, 0, fresh);
        stale -= fresh;
    }

    // n samples of +0 input into a resting line of a power-of-two ring.
    inline void advance (fifodelay_f& line, int n, int& stale) noexcept
    {
        if (line.size <= 0 || n <= 0)
            return;
        writeZeros (line.buffer, line.capacity, line.pos, n, stale);
        line.pos = static_cast<int> ((static_cast<long long> (line.pos) + n) & line.mask);
    }

    inline void advance (allpassdelay_f& a, int n, int& stale) noexcept
    {
        if (a.size <= 0 || n <= 0)
            return;
        writeZeros (a.buffer, a.capacity, a.pos, n, stale);
        a.pos = static_cast<int> ((static_cast<long long> (a.pos) + n) & a.mask);
    }

    inline bool belowFloor (const biquadfilter_f& f) noexcept
    {
        return below (f.x1, quietFloor) && below (f.x2, quietFloor) && below (f.y1, quietFloor) && below (f.y2, quietFloor);
    }

    inline bool belowFloor (const onepole_f& f) noexcept { return below (f.state, quietFloor); }
}
}
