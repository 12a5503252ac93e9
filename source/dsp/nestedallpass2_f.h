#pragma once

#include "Utilities.h"
#include "spankernels_f.h"
#include "spans_f.h"

#include <initializer_list>

namespace velmora::dsp
{
// An all-pass (g1, d1) nested inside another (g2, d2): the input enters line1,
// line1's output passes the inner all-pass into line2, line2's output forms the
// outer all-pass. The owner reads line1 at pos1 and line2 at pos2 for taps.
class nestedallpass2_f
{
public:
    nestedallpass2_f() = default;
    ~nestedallpass2_f();

    nestedallpass2_f (const nestedallpass2_f&) = delete;
    nestedallpass2_f& operator= (const nestedallpass2_f&) = delete;

    void setG1 (float g) noexcept { g1 = g; }
    void setG2 (float g) noexcept { g2 = g; }
    void setD1 (float d) noexcept { d1 = d; }
    void setD2 (float d) noexcept { d2 = d; }

    float process (float in) noexcept
    {
        const float z2 = line2[pos2];
        float v = in + g2 * z2;
        const float out = flushNonNormal (d2 * z2 - g2 * v);

        const float z1 = line1[pos1];
        v = v + g1 * z1;
        line2[pos2] = flushNonNormal (d1 * z1 - g1 * v);
        line1[pos1] = v; // unflushed

        if (++pos1 >= size1)
            pos1 = 0;
        if (++pos2 >= size2)
            pos2 = 0;
        return out;
    }

    // process over a run. When the run is no longer than either line, no
    // sample reads what another one of the run writes: the kernel takes them
    // all at once.
    void processSpan (const spankernels_f& kernels, const float* in, float* out, int n) noexcept
    {
        if (n > size1 || n > size2)
        {
            for (int i = 0; i < n; ++i)
                out[i] = process (in[i]);
            return;
        }
        constexpr int chunk = 64;
        float z1[chunk];
        float z2[chunk];
        float w1[chunk];
        float w2[chunk];
        float gains[4] = {};
        gains[nestedG1] = g1;
        gains[nestedG2] = g2;
        gains[nestedD1] = d1;
        gains[nestedD2] = d2;
        for (int done = 0; done < n; done += chunk)
        {
            const int m = n - done < chunk ? n - done : chunk;
            readLine (line1, size1, pos1, z1, m);
            readLine (line2, size2, pos2, z2, m);
            kernels.nested2 (z1, z2, in + done, gains, w1, w2, out + done, m);
            writeLine (line1, size1, pos1, w1, m);
            writeLine (line2, size2, pos2, w2, m);
            pos1 = pos1 + m < size1 ? pos1 + m : pos1 + m - size1;
            pos2 = pos2 + m < size2 ? pos2 + m : pos2 + m - size2;
        }
    }

    // Both lengths must be at least 1; no history survives. Within the
    // reserved capacity nothing is allocated.
    void resize (int len1, int len2);
    // As resize, but the stale samples are zeroed only as the reads reach
    // them: prepareReads must run before every process run.
    void resizeLazily (int len1, int len2);
    // Before a run of count samples after resizeLazily; taps1 and taps2 are
    // the ages the owner reads from line1 and line2 after each sample.
    void prepareReads (int count, std::initializer_list<int> taps1, std::initializer_list<int> taps2) noexcept
    {
        prepareReads (count, agesOf (taps1), agesOf (taps2));
    }
    void prepareReads (int count, tapAges taps1, tapAges taps2) noexcept
    {
        if (written < 0)
            return;
        zeroStaleReads (line1, size1, written, 0, 0, count);
        zeroStaleReads (line2, size2, written, 0, 0, count);
        for (int t : taps1)
            zeroStaleReads (line1, size1, written, 1 - t, 1 - t, count);
        for (int t : taps2)
            zeroStaleReads (line2, size2, written, 1 - t, 1 - t, count);
        advanceWritten (written, size1 > size2 ? size1 : size2, count);
    }
    // Memory for resize (len1, len2); the lines themselves stay as they are.
    void reserve (int len1, int len2);
    void clear() noexcept;
    void release() noexcept;

    float g1 = 0.0f; // inner
    float g2 = 0.0f; // outer
    float d1 = 1.0f;
    float d2 = 1.0f;
    float* line1 = nullptr;
    float* line2 = nullptr;
    int capacity1 = 0;
    int capacity2 = 0;
    int size1 = 0;
    int pos1 = 0;
    int size2 = 0;
    int pos2 = 0;
    int written = -1; // samples since resizeLazily; -1: nothing stale
};
}
