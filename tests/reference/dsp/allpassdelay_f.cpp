/*
 * Sizes, empties and frees the all-pass delay's buffer, carrying existing history over when the
 * length changes.
 */
#include "allpassdelay_f.h"

namespace velmora::reference::dsp
{
allpassdelay_f::~allpassdelay_f() { release(); }

void allpassdelay_f::resize (int n)
{
    if (n < 1)
        return;

    auto* fresh = new float[static_cast<std::size_t> (n)]();
    // The carry-over steps the old line through process, so buffer, pos and size must keep their
    // old values until it returns.
    const auto readOldest = [this]
    { return process (0.0f); };
    carryOverHistory (fresh, n, size, readOldest);

    delete[] buffer;
    buffer = fresh;
    pos = 0;
    size = n;
}

void allpassdelay_f::clear() noexcept
{
    if (buffer == nullptr)
        return;
    zeroFloats (buffer, size);
    pos = 0;
}

void allpassdelay_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    size = 0;
    pos = 0;
}
}
