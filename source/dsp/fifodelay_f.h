#pragma once

#include "Utilities.h"
#include "spans_f.h"

#include <initializer_list>

namespace velmora::dsp
{
// Fixed first-in first-out delay of `size` samples; pass-through while empty.
// The ring is the whole reserved capacity (a power of two) and the line the
// `size` samples written last, so a resize only moves where the reads start:
// nothing is copied. Embedded in its owner, which may read taps (tap).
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
        const float y = front();
        write (x);
        return y;
    }

    // The oldest sample, which the next process returns; size >= 1.
    float front() const noexcept { return buffer[(pos - size) & mask]; }
    // Appends x and drops the oldest sample; size >= 1.
    void write (float x) noexcept
    {
        buffer[pos] = x;
        pos = (pos + 1) & mask;
    }
    // The t-th most recent value written, 1 being the last; 1 <= t <= size.
    float tap (int t) const noexcept { return buffer[(pos - t) & mask]; }

    // A run of n samples whose inputs `in` are not written yet: out[j] is the
    // sample written `back` writes before in[j], from the ring or from `in`
    // itself. back = size gives what process returns; back = t - 1 the tap t
    // after the write.
    void gather (const float* in, int back, float* out, int n) const noexcept
    {
        const int old = back < n ? back : n;
        readRing (buffer, mask, pos - back, out, old);
        copy (out + old, in + old - back, n - old);
    }
    // Writes the run; a pass-through line stores nothing, as process does not.
    void writeSpan (const float* in, int n) noexcept
    {
        if (size == 0)
            return;
        writeRing (buffer, mask, pos, in, n);
        pos = (pos + n) & mask;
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
    void prepareReads (int count, std::initializer_list<int> taps = {}) noexcept { prepareReads (count, agesOf (taps)); }
    void prepareReads (int count, tapAges taps) noexcept
    {
        if (pendingZeros > 0)
            pendingZeros = zeroPendingReads (buffer, capacity, size, (pos - size) & mask, pendingZeros, count, taps);
    }
    // Length 0, passing its input through; keeps the memory for a later resize.
    void makePassThrough() noexcept;
    // Zeros in the whole ring, so that what lies beyond the line is silent too.
    void clear() noexcept;
    void release() noexcept;

    float* buffer = nullptr;
    int capacity = 0; // ring length, a power of two once reserved
    int mask = 0; // capacity - 1
    int size = 0;
    int pos = 0; // next to write; the line starts size samples before it
    int pendingZeros = 0; // oldest samples of the line that are zeros still to be written
};
}
