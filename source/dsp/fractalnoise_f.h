#pragma once

#include "channelbuffer_f.h"

#include <cstdint>

namespace velmora::dsp
{
// Band-limited random modulation: a circular table of midpoint-displacement
// noise played one value per sample and replaced by the next when used up.
// Each source has its own generator, so no lock and no state shared with other
// instances. The next table only depends on the generator, so it is built
// ahead, a share per block (prepare), and taking it over costs nothing.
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

    // Makes the next table the current one, finishing what prepare has not
    // built yet: length - 1 random numbers per table in all; allocates nothing.
    void regenerate() noexcept;

    // Before reading `samples` values: builds as much of the next table as
    // keeps it ready when the current one runs out (about one entry per value
    // read, all of it when the current table is used up).
    void prepare (int samples) noexcept;

    // The next read takes a new table; the random sequence carries on.
    void clear() noexcept
    {
        table.clear();
        remaining = 0;
    }

    // Uniform over 0..32767: the classic portable C-library LCG.
    int nextRandom() noexcept { return nextRandom (seed); }
    static int nextRandom (std::uint32_t& state) noexcept
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int> ((state / 65536u) % 32768u);
    }

    float roughness = 0.5f;
    int length = 32768;
    int remaining = 0;
    channelbuffer_f table;
    std::uint32_t seed = 1;

private:
    // Builds up to `units` more midpoints of the next table, in the order a
    // whole rebuild draws them.
    void buildAhead (int units) noexcept;

    channelbuffer_f ahead;
    int aheadBuilt = 0; // midpoints done; the table is complete at length - 1
    bool aheadStarted = false;
    bool aheadComplete = false;
    int aheadStep = 0;
    int aheadHalf = 0;
    int aheadSegment = 0;
    int aheadSegments = 0;
    float aheadScale = 0.0f;
    float aheadRatio = 1.0f;
};
}
