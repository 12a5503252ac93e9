/*
 * Manages the storage of a circular delay line: sizes it from milliseconds, clears it and moves
 * its contents when the length changes.
 */
#include "tapdelay_f.h"

#include "Utilities.h"

#include <cmath>

namespace velmora::reference::dsp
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

    auto* fresh = new float[static_cast<std::size_t> (n)]();
    const int c = size;
    if (c > 0)
    {
        const int kept = c <= n ? c : n;
        // Copies from index onwards, wrapping. Growing from 4 to 6 with index 3, slots 2 to 5 take
        // old slots 3, 0, 1, 2 and slots 0 and 1 stay zero.
        const int offset = c <= n ? n - c : 0;
        for (int age = 0; age < kept; ++age)
        {
            int q = index + age;
            if (q >= c)
                q -= c;
            fresh[offset + age] = buffer[q];
        }
    }

    if (buffer != nullptr && c != 0)
    {
        delete[] buffer;
        index = 0;
    }
    buffer = fresh;
    size = n;
}
}
