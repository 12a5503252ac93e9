#pragma once

#include <cstdint>

namespace testsupport
{
// Deterministic noise for test signals: a 32-bit linear congruential
// generator, each state read as a signed fraction in [-1, 1). The same seed
// gives the same signal on every machine.
struct LcgNoise
{
    std::uint32_t state;

    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) (std::int32_t) state / 2147483648.0;
    }
};
}
