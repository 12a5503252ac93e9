#pragma once

#include "Utilities.h"

namespace velmora::reference::dsp
{
// Sine oscillator as a rotating unit vector (x = cos, y = sin), renormalised
// every 10002 steps against float drift. Owned and run by a late reverberator.
struct sinelfo_f
{
    float frequency = 0.0f; // cycles per sample
    float x = 1.0f;
    float y = 0.0f;
    float cosStep = 1.0f;
    float sinStep = 0.0f;
    int renormPeriod = 10000;
    int counter = 0;

    // Leaves the phase alone, so a change is click-free. The owner clamps hz
    // to [0, rate / 2].
    void setFrequency (float hz, float sampleRate) noexcept;

    // The current sine value, then one step.
    float next() noexcept
    {
        // Written so that NaN (left by a renormalisation of a zero vector) gives 0.
        const float out = y >= -1.0f ? (y <= 1.0f ? y : 1.0f) : (y < -1.0f ? -1.0f : 0.0f);
        const float nx = x * cosStep - y * sinStep;
        const float ny = x * sinStep + y * cosStep;
        x = flushNonNormal (nx);
        y = flushNonNormal (ny);
        if (counter > renormPeriod)
        {
            counter = 0;
            const float r = flushNonNormal (std::sqrt (x * x + y * y));
            x = x / r;
            y = y / r;
        }
        else
        {
            ++counter;
        }
        return out;
    }

    void resetPhase() noexcept
    {
        x = 1.0f;
        y = 0.0f;
        counter = 0;
    }
};
}
