/*
 * Sizes, empties and frees the all-pass line; a new length either zeroes its samples at once or
 * leaves that to prepareReads.
 */
#include "modallpass_f.h"

namespace velmora::dsp
{
modallpass_f::~modallpass_f() { release(); }

void modallpass_f::resize (int n, int depthIn)
{
    if (n < 1)
        return;

    resizeLazily (n, depthIn);
    zeroFloats (buffer, size);
    written = -1;
}

void modallpass_f::resizeLazily (int n, int depthIn)
{
    if (n < 1)
        return;

    const int d = clampDepth (n, depthIn);
    reserve (n, depthIn);
    written = 0;
    size = n + d;
    depth = d;
    depthSamples = static_cast<float> (d);
    // With n = 100 and depth 20, size is 120 and reads start at 40; mod 0 steps back 20, landing
    // 100 samples behind the write.
    readPos = startReadPos();
    writePos = 0;
    interp = 0.0f;
}

void modallpass_f::reserve (int n, int depthIn)
{
    if (n >= 1)
        buffer = reserveFloats (buffer, capacity, n + clampDepth (n, depthIn), size);
}

void modallpass_f::clear() noexcept
{
    if (buffer == nullptr)
        return;
    zeroFloats (buffer, size);
    written = -1;
    writePos = 0;
    interp = 0.0f;
    readPos = startReadPos();
    // Drops whatever per-sample gain the owner last wrote, back to setGain's value.
    gain = gainBase;
}

void modallpass_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    written = -1;
    size = 0;
    readPos = 0;
    writePos = 0;
    interp = 0.0f;
}
}
