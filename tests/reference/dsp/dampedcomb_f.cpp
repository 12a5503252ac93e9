/*
 * Manages the damped comb's buffer; a new length keeps the history but restarts the damping filter
 * at 0.
 */
#include "dampedcomb_f.h"

namespace velmora::reference::dsp
{
dampedcomb_f::~dampedcomb_f() { release(); }

void dampedcomb_f::resize (int n)
{
    if (n < 1)
        return;

    auto* fresh = new float[static_cast<std::size_t> (n)]();
    // Runs before any member changes, because it reads the old line through process.
    const auto readOldest = [this]
    { return process (0.0f); };
    carryOverHistory (fresh, n, size, readOldest);

    // Reset only after the carry-over, whose process calls may have altered it.
    filterState = 0.0f;
    pos = 0;
    size = n;
    delete[] buffer;
    buffer = fresh;
}

void dampedcomb_f::clear() noexcept
{
    if (buffer != nullptr)
        zeroFloats (buffer, size);
    filterState = 0.0f;
    pos = 0;
}

void dampedcomb_f::release() noexcept
{
    delete[] buffer;
    buffer = nullptr;
    size = 0;
    pos = 0;
    filterState = 0.0f;
}
}
