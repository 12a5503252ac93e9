#include "allpassdelay_f.h"

namespace velmora::dsp
{
allpassdelay_f::~allpassdelay_f() { release(); }

namespace
{
    // What process (0) returns for a stored sample z: how the old line gives
    // its history back.
    float silentRead (float z, float g) noexcept
    {
        const float w = 0.0f + g * z;
        return flushNonNormalCompared (z - g * w);
    }
}

void allpassdelay_f::resize (int n)
{
    if (n < 1)
        return;

    resizeLazily (n);
    prepareReads (size); // everything pending, at once
}

// Each resize passes every sample then in the line through silentRead, in
// order, and keeps the newest; the history stays in read order, so what is
// still due stays a prefix of the samples after the pending zeros (+0 passes
// silentRead as +0: the zeros need no carry).
void allpassdelay_f::resizeLazily (int n)
{
    if (n < 1)
        return;

    reserve (n);
    const int oldSize = size;

    // A shrink drops the oldest: pending zeros first, then samples.
    const int dropped = oldSize > n ? oldSize - n : 0;
    dropFromCarries (dropped > pendingZeros ? dropped - pendingZeros : 0);
    pendingZeros = pendingAfterResize (pendingZeros, oldSize, n);
    size = n;

    const int kept = n - pendingZeros;
    if (kept <= 0)
        return;
    if (numCarries == maxPendingCarries)
    {
        applyCarry (0, pendingZeros, carries[0].kept);
        for (int k = 1; k < numCarries; ++k)
            carries[k - 1] = carries[k];
        --numCarries;
    }
    carries[numCarries++] = { gain, kept };
}

void allpassdelay_f::prepareReads (int count) noexcept
{
    if (count <= 0)
        return;
    const int zeros = pendingZeros < count ? pendingZeros : count;
    if (pendingZeros > 0)
        pendingZeros = zeroPendingReads (buffer, capacity, size, (pos - size) & mask, pendingZeros, count, {});
    if (numCarries == 0)
        return;

    // The run reads `count - zeros` samples after the zeros, oldest first.
    const int reads = count - zeros;
    for (int k = 0; k < numCarries; ++k)
        applyCarry (k, zeros, reads < carries[k].kept ? reads : carries[k].kept);
    dropFromCarries (reads);
}

void allpassdelay_f::applyCarry (int k, int from, int count) noexcept
{
    const float g = carries[k].gain;
    int p = (pos - size + from) & mask;
    for (int done = 0; done < count;)
    {
        const int run = count - done < capacity - p ? count - done : capacity - p;
        float* line = buffer + p;
        for (int i = 0; i < run; ++i)
            line[i] = silentRead (line[i], g);
        done += run;
        p = 0;
    }
}

void allpassdelay_f::dropFromCarries (int count) noexcept
{
    if (count <= 0)
        return;
    int first = 0;
    for (int k = 0; k < numCarries; ++k)
    {
        carries[k].kept -= count;
        if (carries[k].kept <= 0)
            first = k + 1;
    }
    for (int k = first; k < numCarries; ++k)
        carries[k - first] = carries[k];
    numCarries -= first;
}

void allpassdelay_f::reserve (int n)
{
    buffer = reserveRing (buffer, capacity, pos, size, n);
    mask = capacity - 1;
}

void allpassdelay_f::clear() noexcept
{
    zeroFloats (buffer, capacity);
    pos = 0;
    pendingZeros = 0;
    numCarries = 0;
}

void allpassdelay_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    mask = 0;
    size = 0;
    pos = 0;
    pendingZeros = 0;
    numCarries = 0;
}
}
