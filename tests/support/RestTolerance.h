#pragma once

#include "FloatBits.h"
#include "dsp/silence_f.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::test
{
// Output that may rest, against a reference that never rests. Up to the block
// in which a rest first begins, every sample must equal the reference's bit for
// bit. From there on within the floor below which the rest drops what is left,
// or, once a sample has woken it, within 2^-16 (-96 dB) of the loudest
// reference sample since the rest: the reference still holds what the rest
// dropped, which can tip a rounding of a louder sample by a unit in its last
// place; from there the two runs' rounding noise no longer matches, and in the
// long presets at high rates it builds up to some -120 dB of the loudest
// sample. A fault of the rest itself (modulation, positions, stale line
// contents) shows at the level of the signal.
struct RestTolerance
{
    std::int64_t restFrame = -1; // first frame of the block in which a rest first began
    double loudestSinceRest = 0.0;
    double largestAfterRest = 0.0; // largest difference let through after the rest

    // After the block starting at frame has run: whether it began a rest.
    void blockRan (std::int64_t frame, bool restBegan) noexcept
    {
        if (restFrame < 0 && restBegan)
            restFrame = frame;
    }

    // Each sample of the block once, in the caller's order.
    bool accepts (float got, float expected) noexcept
    {
        if (restFrame >= 0)
            loudestSinceRest = std::max (loudestSinceRest, std::abs ((double) expected));
        if (sameBits (got, expected))
            return true;
        if (restFrame < 0)
            return false;
        const double d = std::abs ((double) got - (double) expected);
        if (d < (double) velmora::dsp::silence::quietFloor || d <= std::ldexp (loudestSinceRest, -16))
        {
            largestAfterRest = std::max (largestAfterRest, d);
            return true;
        }
        return false;
    }
};
}
