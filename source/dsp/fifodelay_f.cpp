#include "fifodelay_f.h"

#include "Utilities.h"

namespace velmora::dsp
{
fifodelay_f::~fifodelay_f() { release(); }

void fifodelay_f::resize (int n)
{
    if (n < 1)
        return;

    resizeLazily (n);
    prepareReads (pendingZeros);
}

void fifodelay_f::resizeLazily (int n)
{
    if (n < 1)
        return;

    reserve (n);
    // The same length keeps every sample where it is.
    if (n == size)
        return;
    pos = carryOverHistory (buffer, n, size, pos, keepSamples {}, false);
    pendingZeros = pendingAfterResize (pendingZeros, size, n);
    size = n;
}

void fifodelay_f::reserve (int n) { buffer = reserveFloats (buffer, capacity, n, size); }

void fifodelay_f::makePassThrough() noexcept
{
    size = 0;
    pos = 0;
    pendingZeros = 0;
}

void fifodelay_f::clear() noexcept
{
    if (buffer == nullptr || size == 0)
        return;
    zeroFloats (buffer, size);
    pos = 0;
    pendingZeros = 0;
}

void fifodelay_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    size = 0;
    pos = 0;
    pendingZeros = 0;
}
}
