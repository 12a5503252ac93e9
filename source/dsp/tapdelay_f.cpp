#include "tapdelay_f.h"

#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::dsp
{
tapdelay_f::~tapdelay_f() { delete[] buffer; }

void tapdelay_f::clear()
{
    if (buffer != nullptr && size != 0)
        zeroFloats (buffer, size); // index stays: writing resumes below the last write
}

int tapdelay_f::msToSamples (float ms) const
{
    const float product = ms * sampleRate;
    int n = static_cast<int> (std::trunc (static_cast<double> (product) * 0.001));
    if (primeLengths)
        n = nextPrime (n);
    return n;
}

void tapdelay_f::resize (int n)
{
    if (n < 1)
        return;

    reserve (n);
    const int c = size;
    if (c > 0)
    {
        // Newest first from index 0, then the ages move up by the growth.
        std::rotate (buffer, buffer + index, buffer + c);
        if (c < n)
        {
            std::memmove (buffer + (n - c), buffer, static_cast<std::size_t> (c) * sizeof (float));
            zeroFloats (buffer, n - c);
        }
        index = 0;
    }
    else
    {
        zeroFloats (buffer, n); // a line never sized keeps its index
    }
    size = n;
}

void tapdelay_f::reserve (int n) { buffer = reserveFloats (buffer, capacity, n, size); }
}
