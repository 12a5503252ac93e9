#pragma once

#include "Utilities.h"

namespace velmora::reference::dsp
{
// Second-order section, direct form I with the leading denominator 1: a low-pass
// with a bandwidth, or an all-pass for phase diffusion. Designed by its owner.
struct biquadfilter_f
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    void setLowpassBandwidth (float centreHz, float bandwidthOctaves, float sampleRate) noexcept;
    void setAllpass (float centreHz, float bandwidthOctaves, float sampleRate) noexcept;

    float process (float x) noexcept
    {
        // The evaluation order is part of the sound.
        float y = (b1 * x1 + b2 * x2) + b0 * x - (a2 * y2 + a1 * y1);
        y = flushNonNormal (y);
        x2 = x1;
        x1 = x; // inputs are kept unflushed
        y2 = y1;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
};
}
