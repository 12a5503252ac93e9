#pragma once

#include "Utilities.h"
#include "spankernels_f.h"

#include <cmath>

namespace velmora::dsp
{
// All-pass whose read point is swept by a modulation signal and read through a
// first-order all-pass interpolator; decorrelates the late tail. The owner may
// rewrite `gain` every sample.
class modallpass_f
{
public:
    modallpass_f() = default;
    ~modallpass_f();

    modallpass_f (const modallpass_f&) = delete;
    modallpass_f& operator= (const modallpass_f&) = delete;

    void setGain (float g) noexcept { gainBase = gain = g; }
    void setDecay (float d) noexcept { decay = d; }

    // mod in [-1, 1): -1 reads n - depth, 0 reads n, towards +1 reads n + depth.
    float process (float in, float mod) noexcept
    {
        const float y = readInterpolated (mod);
        const float w = stored (y, in, gain);
        buffer[writePos] = w;
        const float out = output (y, w, gain);
        if (++writePos >= size)
            writePos = 0;
        return out;
    }

    float processDecaying (float in, float mod) noexcept
    {
        const float y = readInterpolated (mod);
        const float w = stored (y, in, gain);
        buffer[writePos] = w;
        const float out = decayingOutput (y, w, gain, decay);
        if (++writePos >= size)
            writePos = 0;
        return out;
    }

    // Line of n + depth, depth clamped to [0, n]; no history survives. Within
    // the reserved capacity nothing is allocated.
    void resize (int n, int depthIn);
    // As resize, but the stale samples are zeroed only as the reads reach
    // them: prepareReads must run before every process run.
    void resizeLazily (int n, int depthIn);
    // Before a run of count samples after resizeLazily.
    void prepareReads (int count) noexcept
    {
        zeroStaleReads (buffer, size, written, -1, 2 * depth, count);
        advanceWritten (written, size, count);
    }
    // Memory for resize (n, depthIn); the line itself stays as it is.
    void reserve (int n, int depthIn);
    void clear() noexcept;
    void release() noexcept;

    // Where the interpolated read lands for one modulation value: the integer
    // offset back from the read index, and the weight 1 - frac of the newer sample.
    using ReadPoint = spankernels_f::readPoint;

    static ReadPoint readPoint (float depthSamples, float mod) noexcept
    {
        const auto p = static_cast<float> (static_cast<double> (depthSamples) * (static_cast<double> (mod) + 1.0));
        const float fl = std::floor (p);
        const float frac = p - fl;
        return { static_cast<int> (fl), static_cast<float> (1.0 - static_cast<double> (frac)) };
    }

    // The interpolator's next output for read index readPos, previous output
    // interp. A non-normal result clears the interpolator state as well.
    static float interpolate (const float* buffer, int size, int readPos, ReadPoint p, float interp) noexcept
    {
        int r = readPos - p.offset;
        if (r < 0)
            r += size;
        int r1 = r - 1;
        if (r1 < 0)
            r1 += size;
        return flushNonNormal ((buffer[r] - interp) * p.a + buffer[r1]);
    }

    // One sample after the interpolated read y: what the line stores, and the
    // output (decay scales the read for the decaying form).
    static float stored (float y, float in, float g) noexcept { return g * y + in; }
    static float output (float y, float w, float g) noexcept { return y - g * w; }
    static float decayingOutput (float y, float w, float g, float d) noexcept { return d * y - g * w; }

    float gainBase = 0.0f;
    float gain = 0.0f;
    float* buffer = nullptr;
    int capacity = 0;
    float interp = 0.0f; // previous interpolator output
    float decay = 1.0f;
    float depthSamples = 0.0f;
    int size = 0;
    int readPos = 0; // 2 depth ahead of writePos
    int writePos = 0;
    int depth = 0;
    int written = -1; // samples since resizeLazily; -1: nothing stale

private:
    static int clampDepth (int n, int depthIn) noexcept { return depthIn < 0 ? 0 : (depthIn > n ? n : depthIn); }

    float readInterpolated (float mod) noexcept
    {
        const float y = interpolate (buffer, size, readPos, readPoint (depthSamples, mod), interp);
        interp = y;
        if (++readPos >= size)
            readPos = 0;
        return y;
    }

    // With depth clamped to n, 2 depth equals the line length: wrap it into the line.
    int startReadPos() const noexcept { return 2 * depth >= size ? 2 * depth - size : 2 * depth; }
};
}
