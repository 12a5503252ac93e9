#pragma once

#include "Utilities.h"
#include "spankernels_f.h"
#include "spans_f.h"

namespace velmora::dsp
{
// Comb with a one-pole low-pass in its feedback, plus the plain feed-forward
// comb the late reverberators use with `feedback` rewritten every sample.
class dampedcomb_f
{
public:
    dampedcomb_f() = default;
    ~dampedcomb_f();

    dampedcomb_f (const dampedcomb_f&) = delete;
    dampedcomb_f& operator= (const dampedcomb_f&) = delete;

    void setFeedback (float g) noexcept { feedback = g; }
    void setDamp (float x) noexcept
    {
        damp1 = x;
        damp2 = 1.0f - x;
    }

    // Damped feedback comb; pass-through while unsized.
    float process (float in) noexcept
    {
        if (size == 0)
            return in;
        const float z = flushNonNormal (buffer[pos]);
        filterState = z * damp2 + filterState * damp1;
        buffer[pos] = filterState * feedback + in;
        if (++pos >= size)
            pos = 0;
        return z;
    }

    // Feed-forward comb: out = delayed * feedback + in.
    float processFeedForward (float in) noexcept
    {
        const float z = buffer[pos];
        const float out = z * feedback + in;
        buffer[pos] = in;
        if (++pos >= size)
            pos = 0;
        return flushNonNormal (out);
    }

    // processFeedForward over a run, with feedback gains[i] for sample i.
    // When the run is no longer than the comb, no sample reads what another
    // one of the run writes: the kernel takes them all at once.
    void feedForwardSpan (const spankernels_f& kernels, const float* in, const float* gains, float* out, int n) noexcept
    {
        if (n > size)
        {
            for (int i = 0; i < n; ++i)
            {
                feedback = gains[i];
                out[i] = processFeedForward (in[i]);
            }
            return;
        }
        constexpr int chunk = 64;
        float z[chunk];
        for (int done = 0; done < n; done += chunk)
        {
            const int m = n - done < chunk ? n - done : chunk;
            readLine (buffer, size, pos, z, m);
            kernels.feedForward (z, gains + done, in + done, out + done, m);
            writeLine (buffer, size, pos, in + done, m);
            pos = pos + m < size ? pos + m : pos + m - size;
        }
        feedback = gains[n - 1];
    }

    // Carries the stored samples over (flushed); n < 1 is ignored. Within the
    // reserved capacity it allocates nothing.
    void resize (int n);
    // Memory for a line of n samples; the comb itself stays as it is.
    void reserve (int n);
    // As resize; at the same length the stored samples are flushed only as
    // the reads reach them: prepareReads must then run before every process run.
    void resizeLazily (int n);
    // Before a run of count samples after resizeLazily.
    void prepareReads (int count) noexcept;
    void clear() noexcept;
    void release() noexcept;

    float* buffer = nullptr;
    int capacity = 0;
    float feedback = 0.0f;
    float filterState = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 1.0f;
    int size = 0;
    int pos = 0;
    int unflushed = 0; // samples from pos on still to be flushed
};
}
