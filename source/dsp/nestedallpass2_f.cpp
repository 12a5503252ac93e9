/*
 * Manages the memory and positions of the two delay lines that the header's inline code filters
 * through. Both resizes reserve first, then set sizes and rewind; written records how old samples
 * are dealt with, 0 starting the lazy zeroing and -1 switching it off.
 */
#include "nestedallpass2_f.h"

namespace velmora::dsp
{
nestedallpass2_f::~nestedallpass2_f() { release(); }

void nestedallpass2_f::resize (int len1, int len2)
{
    if (len1 < 1 || len2 < 1)
        return;

    resizeLazily (len1, len2);
    zeroFloats (line1, len1);
    zeroFloats (line2, len2);
    written = -1;
}

void nestedallpass2_f::resizeLazily (int len1, int len2)
{
    if (len1 < 1 || len2 < 1)
        return;

    reserve (len1, len2);
    written = 0;
    size1 = len1;
    size2 = len2;
    pos1 = 0;
    pos2 = 0;
}

void nestedallpass2_f::reserve (int len1, int len2)
{
    if (len1 < 1 || len2 < 1)
        return;
    // size1 and size2 still hold the old lengths here, as resizeLazily assigns the new ones after
    // this call.
    line1 = reserveFloats (line1, capacity1, len1, size1);
    line2 = reserveFloats (line2, capacity2, len2, size2);
}

void nestedallpass2_f::clear() noexcept
{
    if (line1 == nullptr || line2 == nullptr)
        return;
    zeroFloats (line1, size1); // positions stay
    zeroFloats (line2, size2);
    written = -1;
}

void nestedallpass2_f::release() noexcept
{
    delete[] line1;
    delete[] line2;
    line1 = nullptr;
    line2 = nullptr;
    capacity1 = capacity2 = 0;
    written = -1;
    size1 = pos1 = 0;
    size2 = pos2 = 0;
}
}
