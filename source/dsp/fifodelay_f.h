#pragma once

#include "Utilities.h"

#include <initializer_list>

namespace velmora::dsp
{
// Fixed first-in first-out delay of `size` samples; pass-through while empty.
// Embedded in its owner, which may read `buffer` relative to `pos` for taps.
class fifodelay_f
{
public:
    fifodelay_f() = default;
    ~fifodelay_f();

    fifodelay_f (const fifodelay_f&) = delete;
    fifodelay_f& operator= (const fifodelay_f&) = delete;

    float process (float x) noexcept
    {
        if (size == 0)
            return x;
        const float y = buffer[pos];
        buffer[pos] = x;
        if (++pos >= size)
            pos = 0;
        return y;
    }

    // Keeps the history: growth delays it by the extra length, a shrink keeps
    // the newest n samples. n < 1 is ignored. Within the reserved capacity it
    // allocates nothing.
    void resize (int n);
    // Memory for a line of n samples; the line itself stays as it is.
    void reserve (int n);
    // As resize, but the zeros a growth adds are written only as the reads
    // reach them: prepareReads must run before every run of samples.
    void resizeLazily (int n);
    // Before a run of count samples after resizeLazily; taps are the ages
    // the owner reads after each sample's write.
    void prepareReads (int count, std::initializer_list<int> taps = {}) noexcept
    {
        if (pendingZeros > 0)
            pendingZeros = zeroPendingReads (buffer, size, pos, pendingZeros, count, taps);
    }
    // Length 0, passing its input through; keeps the memory for a later resize.
    void makePassThrough() noexcept;
    void clear() noexcept;
    void release() noexcept;

    float* buffer = nullptr;
    int capacity = 0;
    int size = 0;
    int pos = 0; // next to read, then overwrite
    int pendingZeros = 0; // oldest samples from pos on that are zeros still to be written
};
}
