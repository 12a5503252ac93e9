#include "allpassdelay_f.h"

namespace velmora::dsp
{
allpassdelay_f::~allpassdelay_f() { release(); }

void allpassdelay_f::resize (int n)
{
    if (n < 1)
        return;

    resizeLazily (n);
    prepareReads (pendingZeros);
}

// The zeros still pending pass the transform as well: they stay +0.
void allpassdelay_f::resizeLazily (int n)
{
    if (n < 1)
        return;

    reserve (n);
    // process (0) sample by sample, as the old line would give its history back.
    const float g = gain;
    const auto silentRead = [g] (float z)
    {
        const float w = 0.0f + g * z;
        return flushNonNormalCompared (z - g * w);
    };
    pos = carryOverHistory (buffer, n, size, pos, silentRead, false);
    pendingZeros = pendingAfterResize (pendingZeros, size, n);
    size = n;
}

void allpassdelay_f::reserve (int n) { buffer = reserveFloats (buffer, capacity, n, size); }

void allpassdelay_f::clear() noexcept
{
    if (buffer == nullptr)
        return;
    zeroFloats (buffer, size);
    pos = 0;
    pendingZeros = 0;
}

void allpassdelay_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    size = 0;
    pos = 0;
    pendingZeros = 0;
}
}
