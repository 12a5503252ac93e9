/*
 * Sizes, clears and frees the plain delay line, keeping its history across a change of length.
 */
#include "fifodelay_f.h"

#include "Utilities.h"

namespace velmora::reference::dsp
{
fifodelay_f::~fifodelay_f() { release(); }

void fifodelay_f::resize (int n)
{
    if (n < 1)
        return;

    auto* fresh = new float[static_cast<std::size_t> (n)]();
    // Reads the old line by pushing zeros through it, so the old buffer may be freed only after
    // the carry-over.
    const auto readOldest = [this]
    { return process (0.0f); };
    carryOverHistory (fresh, n, size, readOldest);

    delete[] buffer;
    pos = 0;
    buffer = fresh;
    size = n;
}

void fifodelay_f::clear() noexcept
{
    if (buffer == nullptr || size == 0)
        return;
    zeroFloats (buffer, size);
    pos = 0;
}

void fifodelay_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    size = 0;
    pos = 0;
}
}
