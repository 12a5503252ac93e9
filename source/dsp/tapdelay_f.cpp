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
    written = -1;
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
    written = -1;
}

void tapdelay_f::reserve (int n) { buffer = reserveFloats (buffer, capacity, n, size); }

void tapdelay_f::resizeSilentLazily (int n)
{
    if (n < 1)
        return;

    reserve (n);
    if (size != 0)
        index = 0; // as resize sets it
    size = n;
    restartIndex = index;
    written = 0;
}

// The w writes since the restart sit just below restartIndex, so a read of age
// a >= w lands at restartIndex + (a - w), on a sample not written since. Over
// the run those offsets lie in [delay - written - count, delay - written).
void tapdelay_f::prepareReads (int count, const float* delays, int tapCount) noexcept
{
    if (written < 0 || count <= 0)
        return;

    const int stale = size - written;
    for (int k = 0; k < tapCount; ++k)
    {
        const int delay = static_cast<int> (delays[k]);
        const int from = delay - written - count;
        const int to = delay - written;
        zeroCircular (buffer, size, restartIndex, from > 0 ? from : 0, to < stale ? to : stale);
    }
    advanceWritten (written, size, count);
}
}
