#pragma once

#include "Utilities.h"

namespace velmora::reference::dsp
{
// Removes DC ahead of the late reverberator; gain is the pole radius.
struct dcblocker_f
{
    float gain = 0.9999f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    // Puts half the amplitude (about -6 dB) at cutoffHz; the formula is kept as
    // designed because the late reverberator's sound depends on it.
    void setCutoff (float cutoffHz, float sampleRate) noexcept;

    float process (float x) noexcept
    {
        const float y = (x - x1) + gain * y1;
        x1 = x;
        // Stored before the flush, on purpose, except that an infinity or NaN
        // would stay in the recursion for good and mute everything behind it.
        y1 = std::isfinite (y) ? y : 0.0f;
        return flushNonNormal (y);
    }

    void clear() noexcept { x1 = y1 = 0.0f; }
};
}
