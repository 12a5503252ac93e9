#pragma once

#include "Utilities.h"

namespace velmora::reference::dsp
{
// First-order low- or high-pass, transposed form: y = b1 x + b2 x[n-1] + a2 y[n-1].
// Damps reverberator outputs and smooths modulation; designed by its owner.
struct onepole_f
{
    float a2 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float state = 0.0f;

    void setLowpass (float cutoffHz, float sampleRate) noexcept;
    void setHighpass (float cutoffHz, float sampleRate) noexcept;

    // A low-pass cutoff kept a little below half the rate (0.49 of it). At
    // Nyquist itself the pole lies a rounding away from -1: what the filter
    // holds at that frequency flips sign every sample and takes minutes to
    // die. The cap only reaches cutoffs above 0.49 of the rate, so below
    // 40.8 kHz for 20 kHz and below 32.7 kHz for 16 kHz.
    static float belowNyquist (float cutoffHz, float sampleRate) noexcept
    {
        const float limit = 0.49f * sampleRate;
        return cutoffHz < limit ? cutoffHz : limit;
    }

    float process (float x) noexcept
    {
        const float y = flushNonNormal (b1 * x + state);
        state = flushNonNormal (b2 * x + a2 * y);
        return y;
    }

    void clear() noexcept { state = 0.0f; }
};
}
