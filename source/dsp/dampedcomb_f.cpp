/*
 * Sizes, clears and frees the comb's line; a resize flushes the kept samples at once or, at an
 * unchanged length, leaves them counted in unflushed for prepareReads.
 */
#include "dampedcomb_f.h"

namespace velmora::dsp
{
dampedcomb_f::~dampedcomb_f() { release(); }

void dampedcomb_f::resize (int n)
{
    if (n < 1)
        return;

    // Reads the old size as the number of values to keep, so size changes only after the
    // carry-over.
    reserve (n);
    // What process (0) returns for each stored sample.
    pos = carryOverHistory (buffer, n, size, pos, [] (float z)
                            { return flushNonNormalCompared (z); });
    filterState = 0.0f;
    size = n;
    unflushed = 0;
}

void dampedcomb_f::resizeLazily (int n)
{
    if (n != size || buffer == nullptr)
    {
        resize (n);
        return;
    }
    // Flushing twice changes nothing: samples still waiting from an earlier
    // resize simply wait for this one.
    filterState = 0.0f;
    unflushed = size;
}

void dampedcomb_f::prepareReads (int count) noexcept
{
    // A copy, since process moves pos itself. With size 5, pos 3, unflushed 5 and count 4,
    // positions 3, 4, 0 and 1 are flushed and one sample stays due.
    int p = pos;
    const int n = count < unflushed ? count : unflushed;
    for (int i = 0; i < n; ++i)
    {
        buffer[p] = flushNonNormal (buffer[p]);
        if (++p >= size)
            p = 0;
    }
    unflushed -= n;
}

void dampedcomb_f::reserve (int n) { buffer = reserveFloats (buffer, capacity, n, size); }

void dampedcomb_f::clear() noexcept
{
    if (buffer != nullptr)
        zeroFloats (buffer, size);
    filterState = 0.0f;
    pos = 0;
    unflushed = 0;
}

void dampedcomb_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    size = 0;
    pos = 0;
    unflushed = 0;
    filterState = 0.0f;
}
}
