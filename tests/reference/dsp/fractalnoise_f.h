#pragma once

#include "channelbuffer_f.h"

#include <cstdint>

namespace velmora::reference::dsp
{
// Band-limited random modulation: a circular table of midpoint-displacement
// noise played one value per sample and rebuilt when used up. Each source has
// its own generator, so no lock and no state shared with other instances.
class fractalnoise_f
{
public:
    fractalnoise_f();

    float next() noexcept
    {
        if (remaining == 0)
        {
            regenerate();
            remaining = length;
        }
        --remaining;
        return table.L[length - 1 - remaining];
    }

    // Draws length - 1 random numbers; allocates nothing.
    void regenerate() noexcept;

    // The next read builds a new table; the random sequence carries on.
    void clear() noexcept
    {
        table.clear();
        remaining = 0;
    }

    // Uniform over 0..32767: the classic portable C-library LCG.
    int nextRandom() noexcept
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int> ((seed / 65536u) % 32768u);
    }

    float roughness = 0.5f;
    int length = 32768;
    int remaining = 0;
    channelbuffer_f table;
    std::uint32_t seed = 1;
};
}
