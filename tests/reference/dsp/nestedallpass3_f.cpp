/*
 * Manages three delay buffers, of which the first has extra room for the modulation depth; a
 * resize starts from silence.
 */
#include "nestedallpass3_f.h"

namespace velmora::reference::dsp
{
nestedallpass3_f::~nestedallpass3_f() { release(); }

void nestedallpass3_f::resize (int len1, int depthIn, int len2, int len3)
{
    // One bad length rejects the whole call before release, so the old lines survive.
    if (len1 < 1 || len2 < 1 || len3 < 1)
        return;

    release();
    // len1 = 50 with a depth of 80 gives 50, so line1 gets 100 slots.
    const int d = depthIn < 0 ? 0 : (depthIn > len1 ? len1 : depthIn);
    line1 = new float[static_cast<std::size_t> (len1 + d)]();
    line2 = new float[static_cast<std::size_t> (len2)]();
    line3 = new float[static_cast<std::size_t> (len3)]();
    size1 = len1 + d;
    size2 = len2;
    size3 = len3;
    depth = d;
    depthSamples = static_cast<float> (d);
    // release has zeroed the positions; the read position gets its start value once size and depth
    // are in place.
    readPos1 = startReadPos();
}

void nestedallpass3_f::clear() noexcept
{
    if (line1 == nullptr || line2 == nullptr || line3 == nullptr)
        return;
    zeroFloats (line1, size1);
    zeroFloats (line2, size2);
    zeroFloats (line3, size3);
    writePos1 = 0;
    readPos1 = startReadPos(); // pos2, pos3 stay
}

void nestedallpass3_f::release() noexcept
{
    delete[] line1;
    delete[] line2;
    delete[] line3;
    line1 = line2 = line3 = nullptr;
    size1 = readPos1 = writePos1 = 0;
    size2 = pos2 = 0;
    size3 = pos3 = 0;
}
}
