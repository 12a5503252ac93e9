/*
 * Manages the modulated all-pass's buffer, which has extra room for the modulation depth; resizing
 * starts from silence.
 */
#include "modallpass_f.h"

namespace velmora::reference::dsp
{
modallpass_f::~modallpass_f() { release(); }

void modallpass_f::resize (int n, int depthIn)
{
    if (n < 1)
        return;

    // Depth is held within 0 to n: n = 100 with a depth of 150 gives 100, so 200 slots.
    const int d = depthIn < 0 ? 0 : (depthIn > n ? n : depthIn);
    auto* fresh = new float[static_cast<std::size_t> (n + d)]();
    delete[] buffer;
    buffer = fresh;
    size = n + d;
    depth = d;
    depthSamples = static_cast<float> (d);
    readPos = startReadPos();
    writePos = 0;
    interp = 0.0f;
}

void modallpass_f::clear() noexcept
{
    if (buffer == nullptr)
        return;
    zeroFloats (buffer, size);
    writePos = 0;
    interp = 0.0f;
    readPos = startReadPos();
    // Returns gain to its base value, which resize does not do.
    gain = gainBase;
}

void modallpass_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    size = 0;
    readPos = 0;
    writePos = 0;
    interp = 0.0f;
}
}
