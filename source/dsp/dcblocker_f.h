#pragma once

#include "Utilities.h"

namespace velmora::dsp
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
        // The test on the exponent's bits, as a branch nearly always predicted
        // right, stays off y1's chain (a select there costs a trip through the
        // integer unit every sample).
        std::uint32_t bits;
        std::memcpy (&bits, &y, sizeof bits);
        y1 = y;
        if (__builtin_expect ((bits & 0x7f800000u) == 0x7f800000u, 0))
            y1 = 0.0f;
        return flushNonNormal (y);
    }

    void clear() noexcept { x1 = y1 = 0.0f; }
};
}
