#include "dampedcomb_f.h"

namespace velmora::dsp
{
dampedcomb_f::~dampedcomb_f() { release(); }

void dampedcomb_f::resize (int n)
{
    if (n < 1)
        return;

    reserve (n);
    // What process (0) returns for each stored sample.
    carryOverHistory (buffer, n, size, pos, [] (float z)
                      { return flushNonNormal (z); });
    filterState = 0.0f;
    pos = 0;
    size = n;
}

void dampedcomb_f::reserve (int n) { buffer = reserveFloats (buffer, capacity, n, size); }

void dampedcomb_f::clear() noexcept
{
    if (buffer != nullptr)
        zeroFloats (buffer, size);
    filterState = 0.0f;
    pos = 0;
}

void dampedcomb_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    size = 0;
    pos = 0;
    filterState = 0.0f;
}
}
