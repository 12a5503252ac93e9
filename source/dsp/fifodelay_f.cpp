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

// The samples written before the line's start stay in the ring unread: a growth
// marks them as the zeros it adds, a shrink leaves the oldest behind.
void fifodelay_f::resizeLazily (int n)
{
    if (n < 1)
        return;

    reserve (n);
    pendingZeros = pendingAfterResize (pendingZeros, size, n);
    size = n;
}

void fifodelay_f::reserve (int n)
{
    buffer = reserveRing (buffer, capacity, pos, size, n);
    mask = capacity - 1;
}

void fifodelay_f::makePassThrough() noexcept
{
    size = 0;
    pendingZeros = 0;
}

void fifodelay_f::clear() noexcept
{
    zeroFloats (buffer, capacity);
    pos = 0;
    pendingZeros = 0;
}

void fifodelay_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    mask = 0;
    size = 0;
    pos = 0;
    pendingZeros = 0;
}
}
