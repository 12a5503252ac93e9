#include "fifodelay_f.h"

#include "Utilities.h"

#include <new>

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

// A larger ring takes the line oldest first from its start; the rest is zeros.
void fifodelay_f::reserve (int n)
{
    if (n <= capacity)
        return;

    if (n > (1 << 30))
        throw std::bad_alloc();
    int ring = 1;
    while (ring < n)
        ring *= 2;
    auto* fresh = new float[static_cast<std::size_t> (ring)]();
    for (int age = size; age >= 1; --age)
        fresh[size - age] = tap (age);
    delete[] buffer;
    buffer = fresh;
    capacity = ring;
    mask = ring - 1;
    pos = size & mask;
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
