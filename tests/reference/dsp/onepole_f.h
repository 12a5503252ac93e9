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

    float process (float x) noexcept
    {
        const float y = flushNonNormal (b1 * x + state);
        state = flushNonNormal (b2 * x + a2 * y);
        return y;
    }

    void clear() noexcept { state = 0.0f; }
};
}
