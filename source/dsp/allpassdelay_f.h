#pragma once

#include "Utilities.h"
#include "spankernels_f.h"
#include "spans_f.h"

namespace velmora::dsp
{
// Schroeder all-pass diffuser on one line, coefficient `gain`. Embedded in the
// late reverberators and run per sample on the audio thread. The ring is the
// whole reserved capacity (a power of two) and the line the `size` samples
// written last, so a resize copies nothing.
class allpassdelay_f
{
public:
    allpassdelay_f() = default;
    ~allpassdelay_f();

    allpassdelay_f (const allpassdelay_f&) = delete;
    allpassdelay_f& operator= (const allpassdelay_f&) = delete;

    void setGain (float g) noexcept { gain = g; }

    float process (float in) noexcept
    {
        const float z = buffer[(pos - size) & mask];
        const float w = in + gain * z;
        const float out = flushNonNormal (z - gain * w);
        buffer[pos] = w; // the line keeps the unflushed value
        pos = (pos + 1) & mask;
        return out;
    }

    // process over a run. When the run is no longer than the line,
    // no sample reads what another one of the run writes: the kernel takes
    // them all at once.
    void processSpan (const spankernels_f& kernels, const float* in, float* out, int n) noexcept
    {
        if (n > size)
        {
            for (int i = 0; i < n; ++i)
                out[i] = process (in[i]);
            return;
        }
        constexpr int chunk = 64;
        float z[chunk];
        float w[chunk];
        for (int done = 0; done < n; done += chunk)
        {
            const int m = n - done < chunk ? n - done : chunk;
            readRing (buffer, mask, pos - size, z, m);
            kernels.allpass (z, in + done, gain, w, out + done, m);
            writeRing (buffer, mask, pos, w, m);
            pos = (pos + m) & mask;
        }
    }

    // The i-th oldest sample of the line, 0 being the one the next process reads.
    float& sample (int i) noexcept { return buffer[(pos - size + i) & mask]; }
    float sample (int i) const noexcept { return buffer[(pos - size + i) & mask]; }

    // Carries the history over as the block's zero-input output (stored value
    // times 1 - g^2, flushed). n < 1 is ignored; within the reserved capacity
    // nothing is allocated.
    void resize (int n);
    // Memory for a line of n samples; the line itself stays as it is.
    void reserve (int n);
    // As resize, but the zeros a growth adds are written, and the kept history
    // passes the carry-over, only as the reads reach them: prepareReads must
    // run before every process run.
    void resizeLazily (int n);
    // Before a run of count samples after resizeLazily.
    void prepareReads (int count) noexcept;
    void clear() noexcept;
    void release() noexcept;

    // A resize whose carry-over still waits: it applies, with the gain of that
    // resize, to the oldest `kept` samples after the pending zeros.
    struct pendingCarry
    {
        float gain;
        int kept;
    };
    // Beyond this many, the oldest is applied at once.
    static constexpr int maxPendingCarries = 32;

    float gain = 0.0f;
    float* buffer = nullptr;
    int capacity = 0; // ring length, a power of two once reserved
    int mask = 0; // capacity - 1
    int size = 0;
    int pos = 0; // next to write; the line starts size samples before it
    int pendingZeros = 0; // oldest samples of the line that are zeros still to be written
    // Oldest resize first; each one's samples include the next older one's,
    // so every sample passes them in the order the resizes came.
    pendingCarry carries[maxPendingCarries] = {};
    int numCarries = 0;

private:
    // Applies carry k to `count` samples from read offset `from` (where the
    // samples after the pending zeros start).
    void applyCarry (int k, int from, int count) noexcept;
    // The oldest `count` samples after the zeros leave every carry.
    void dropFromCarries (int count) noexcept;
};
}
