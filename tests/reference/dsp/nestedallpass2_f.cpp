/*
 * Manages the two buffers of the nested all-pass; a resize discards their contents.
 */
#include "nestedallpass2_f.h"

namespace velmora::reference::dsp
{
nestedallpass2_f::~nestedallpass2_f() { release(); }

void nestedallpass2_f::resize (int len1, int len2)
{
    // Checked before release, so a bad length leaves the old lines intact.
    if (len1 < 1 || len2 < 1)
        return;

    release();
    line1 = new float[static_cast<std::size_t> (len1)]();
    line2 = new float[static_cast<std::size_t> (len2)]();
    size1 = len1;
    size2 = len2;
}

void nestedallpass2_f::clear() noexcept
{
    if (line1 == nullptr || line2 == nullptr)
        return;
    // An all-zero line reads the same from any position.
    zeroFloats (line1, size1); // positions stay
    zeroFloats (line2, size2);
}

void nestedallpass2_f::release() noexcept
{
    delete[] line1;
    delete[] line2;
    line1 = nullptr;
    line2 = nullptr;
    size1 = pos1 = 0;
    size2 = pos2 = 0;
}
}
