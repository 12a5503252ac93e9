#pragma once

#include "Utilities.h"
#include "spankernels_f.h"
#include "spans_f.h"

#include <cmath>
#include <initializer_list>

namespace velmora::dsp
{
// Three all-passes nested: line3 outer (g3, d3), line2 middle (g2, d2), line1
// innermost (g1, d1), read at a modulated, linearly interpolated point. The owner
// reads line1 relative to readPos1, line2 at pos2 and line3 at pos3 for taps.
class nestedallpass3_f
{
public:
    nestedallpass3_f() = default;
    ~nestedallpass3_f();

    nestedallpass3_f (const nestedallpass3_f&) = delete;
    nestedallpass3_f& operator= (const nestedallpass3_f&) = delete;

    void setG1 (float g) noexcept { g1 = g; }
    void setG2 (float g) noexcept { g2 = g; }
    void setG3 (float g) noexcept { g3 = g; }
    void setD1 (float d) noexcept { d1 = d; }
    void setD2 (float d) noexcept { d2 = d; }
    void setD3 (float d) noexcept { d3 = d; }

    // mod in [-1, 1]: -1, 0, +1 read line1 at len1 - depth, len1, len1 + depth.
    float process (float in, float mod) noexcept
    {
        const auto p = static_cast<float> (static_cast<double> (depthSamples) * (static_cast<double> (mod) + 1.0));
        const float fl = std::floor (p);
        const float frac = p - fl;
        int r = readPos1 - static_cast<int> (fl);
        if (r < 0)
            r += size1;
        int r1 = r - 1;
        if (r1 < 0)
            r1 += size1;

        const float z3 = line3[pos3];
        float v = in + g3 * z3;
        const float out = flushNonNormal (d3 * z3 - g3 * v);

        const float z2 = line2[pos2];
        v = v + g2 * z2;
        line3[pos3] = flushNonNormal (d2 * z2 - g2 * v);

        const float z1 = (1.0f - frac) * line1[r] + frac * line1[r1];
        v = v + g1 * z1;
        line2[pos2] = flushNonNormal (d1 * z1 - g1 * v);

        line1[writePos1] = v; // unflushed

        if (++writePos1 >= size1)
            writePos1 = 0;
        if (++readPos1 >= size1)
            readPos1 = 0;
        if (++pos2 >= size2)
            pos2 = 0;
        if (++pos3 >= size3)
            pos3 = 0;
        return out;
    }

    // process over a run, modulation mod[i] (negated with `negate`). When the
    // run is no longer than line2 and line3 and every interpolated read lands
    // on a sample written before the run, no sample reads what another one of
    // the run writes: the kernel takes them all at once.
    void processSpan (const spankernels_f& kernels, const float* in, const float* mod, bool negate, float* out, int n) noexcept
    {
        constexpr int chunk = 64;
        float newer[chunk];
        float older[chunk];
        float frac[chunk];
        int offset[chunk];
        const bool fits = n <= chunk && n <= size2 && n <= size3;
        int lo = 0;
        int hi = 0;
        if (fits)
        {
            const spankernels_f::offsetRange range = kernels.readOffsets (depthSamples, mod, negate, offset, frac, n);
            lo = range.lo;
            hi = range.hi;
        }
        // The read index leads the write index by 2 depth: offsets in
        // [2 depth - size1 + n, 2 depth - 1] read at least n samples back.
        if (! fits || hi > 2 * depth - 1 || lo < 0 || lo < 2 * depth - size1 + n)
        {
            for (int i = 0; i < n; ++i)
                out[i] = process (in[i], negate ? -mod[i] : mod[i]);
            return;
        }

        int r0 = readPos1;
        if (r0 - hi - 1 >= 0 && r0 + n - 1 - lo < size1)
        {
            // Every read of the run, older ones included, lies before the end of the line.
            const float* const at = line1 + r0;
            for (int i = 0; i < n; ++i)
            {
                newer[i] = at[i - offset[i]];
                older[i] = at[i - offset[i] - 1];
            }
        }
        else
            for (int i = 0; i < n; ++i)
            {
                int r = r0 - offset[i];
                if (r < 0)
                    r += size1;
                int r1 = r - 1;
                if (r1 < 0)
                    r1 += size1;
                newer[i] = line1[r];
                older[i] = line1[r1];
                if (++r0 >= size1)
                    r0 = 0;
            }
        float z2[chunk];
        float z3[chunk];
        float w1[chunk];
        float w2[chunk];
        float w3[chunk];
        readLine (line2, size2, pos2, z2, n);
        readLine (line3, size3, pos3, z3, n);
        float gains[6] = {};
        gains[nested3G1] = g1;
        gains[nested3G2] = g2;
        gains[nested3G3] = g3;
        gains[nested3D1] = d1;
        gains[nested3D2] = d2;
        gains[nested3D3] = d3;
        kernels.nested3 (newer, older, frac, z2, z3, in, gains, w1, w2, w3, out, n);
        writeLine (line1, size1, writePos1, w1, n);
        writeLine (line2, size2, pos2, w2, n);
        writeLine (line3, size3, pos3, w3, n);
        const auto advance = [n] (int& pos, int size)
        { pos = pos + n < size ? pos + n : pos + n - size; };
        advance (writePos1, size1);
        advance (readPos1, size1);
        advance (pos2, size2);
        advance (pos3, size3);
    }

    // line1 gets len1 + depth, depth clamped to [0, len1]; every length must be
    // at least 1. No history survives. Within the reserved capacity nothing is
    // allocated.
    void resize (int len1, int depthIn, int len2, int len3);
    // As resize, but the stale samples are zeroed only as the reads reach
    // them: prepareReads must run before every process run.
    void resizeLazily (int len1, int depthIn, int len2, int len3);
    // Before a run of count samples after resizeLazily; the taps are the ages
    // the owner reads after each sample: line1 counted back from readPos1,
    // line2 and line3 from their write positions.
    void prepareReads (int count,
                       std::initializer_list<int> taps1,
                       std::initializer_list<int> taps2,
                       std::initializer_list<int> taps3) noexcept
    {
        prepareReads (count, agesOf (taps1), agesOf (taps2), agesOf (taps3));
    }
    void prepareReads (int count, tapAges taps1, tapAges taps2, tapAges taps3) noexcept
    {
        if (written < 0)
            return;
        // The interpolated read spans one behind the write position to 2 depth ahead.
        zeroStaleReads (line1, size1, written, -1, 2 * depth, count);
        zeroStaleReads (line2, size2, written, 0, 0, count);
        zeroStaleReads (line3, size3, written, 0, 0, count);
        for (int t : taps1)
            zeroStaleReads (line1, size1, written, 1 + 2 * depth - t, 1 + 2 * depth - t, count);
        for (int t : taps2)
            zeroStaleReads (line2, size2, written, 1 - t, 1 - t, count);
        for (int t : taps3)
            zeroStaleReads (line3, size3, written, 1 - t, 1 - t, count);
        const int longest = size1 > size2 ? size1 : size2;
        advanceWritten (written, longest > size3 ? longest : size3, count);
    }
    // Memory for resize (len1, depthIn, len2, len3); the lines stay as they are.
    void reserve (int len1, int depthIn, int len2, int len3);
    void clear() noexcept;
    void release() noexcept;

    float g1 = 0.0f;
    float g2 = 0.0f;
    float g3 = 0.0f;
    float* line1 = nullptr;
    float* line2 = nullptr;
    float* line3 = nullptr;
    int capacity1 = 0;
    int capacity2 = 0;
    int capacity3 = 0;
    float d1 = 1.0f;
    float d2 = 1.0f;
    float d3 = 1.0f;
    float depthSamples = 0.0f;
    int size1 = 0;
    int readPos1 = 0; // 2 depth ahead of writePos1
    int writePos1 = 0;
    int size2 = 0;
    int pos2 = 0;
    int size3 = 0;
    int pos3 = 0;
    int depth = 0;
    int written = -1; // samples since resizeLazily; -1: nothing stale

private:
    static int clampDepth (int len1, int depthIn) noexcept { return depthIn < 0 ? 0 : (depthIn > len1 ? len1 : depthIn); }

    // With depth clamped to len1, 2 depth equals the line length: wrap it into the line.
    int startReadPos() const noexcept { return 2 * depth >= size1 ? 2 * depth - size1 : 2 * depth; }
};
}
