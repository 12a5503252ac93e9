/*
 * Sets up, clears and frees the three delay lines behind the header's per-sample and span
 * processing. The first line is longer than asked by the clamped depth, which leaves room for its
 * moving read point.
 */
#include "nestedallpass3_f.h"

namespace velmora::dsp
{
nestedallpass3_f::~nestedallpass3_f() { release(); }

void nestedallpass3_f::resize (int len1, int depthIn, int len2, int len3)
{
    if (len1 < 1 || len2 < 1 || len3 < 1)
        return;

    resizeLazily (len1, depthIn, len2, len3);
    zeroFloats (line1, size1);
    zeroFloats (line2, size2);
    zeroFloats (line3, size3);
    written = -1;
}

void nestedallpass3_f::resizeLazily (int len1, int depthIn, int len2, int len3)
{
    if (len1 < 1 || len2 < 1 || len3 < 1)
        return;

    reserve (len1, depthIn, len2, len3);
    // The same clamp as in reserve, so size1 fits the memory: len1 100 with depthIn 150 gives d
    // 100 and a line of 200.
    const int d = clampDepth (len1, depthIn);
    written = 0;
    writePos1 = 0;
    pos2 = 0;
    pos3 = 0;
    size1 = len1 + d;
    size2 = len2;
    size3 = len3;
    depth = d;
    depthSamples = static_cast<float> (d);
    // Needs size1 and depth already set. With len1 100 and depth 30 the line holds 130 and reading
    // starts at 60; mod 0 then reads index 30, 100 samples behind the write at 0.
    readPos1 = startReadPos();
}

void nestedallpass3_f::reserve (int len1, int depthIn, int len2, int len3)
{
    if (len1 < 1 || len2 < 1 || len3 < 1)
        return;
    line1 = reserveFloats (line1, capacity1, len1 + clampDepth (len1, depthIn), size1);
    line2 = reserveFloats (line2, capacity2, len2, size2);
    line3 = reserveFloats (line3, capacity3, len3, size3);
}

void nestedallpass3_f::clear() noexcept
{
    if (line1 == nullptr || line2 == nullptr || line3 == nullptr)
        return;
    zeroFloats (line1, size1);
    zeroFloats (line2, size2);
    zeroFloats (line3, size3);
    written = -1;
    writePos1 = 0;
    // Follows the rewound writePos1, or the lead of 2 depth would be lost.
    readPos1 = startReadPos(); // pos2, pos3 stay
}

void nestedallpass3_f::release() noexcept
{
    delete[] line1;
    delete[] line2;
    delete[] line3;
    line1 = line2 = line3 = nullptr;
    capacity1 = capacity2 = capacity3 = 0;
    written = -1;
    size1 = readPos1 = writePos1 = 0;
    size2 = pos2 = 0;
    size3 = pos3 = 0;
}
}
