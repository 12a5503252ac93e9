/*
 * Manages a sample buffer's storage, keeping the pointer table, L, R and both counts in step so
 * that release frees what allocate made.
 */
#include "channelbuffer_f.h"

#include "Utilities.h"

#include <utility>

namespace velmora::dsp
{
channelbuffer_f::~channelbuffer_f() { release(); }

void channelbuffer_f::allocate (int samples)
{
    if (samples <= 0)
        return;

    // The old channels go first, while size and channels still describe them; their samples are
    // not kept.
    release();
    channelPointers = new float*[1];
    channelPointers[0] = static_cast<float*> (alignedAlloc (static_cast<std::size_t> (samples) * sizeof (float)));
    size = samples;
    channels = 1;
    L = channelPointers[0];
    R = channelPointers[0];
    clear();
}

void channelbuffer_f::clear() noexcept
{
    if (channels == 0 || size == 0 || channelPointers == nullptr)
        return;
    for (int c = 0; c < channels; ++c)
        zeroFloats (channelPointers[c], size);
}

void channelbuffer_f::swap (channelbuffer_f& other) noexcept
{
    // L and R point into the channels, so they must move with the table.
    std::swap (L, other.L);
    std::swap (R, other.R);
    std::swap (size, other.size);
    std::swap (channels, other.channels);
    std::swap (channelPointers, other.channelPointers);
}

void channelbuffer_f::release() noexcept
{
    if (size > 0 && channels > 0 && channelPointers != nullptr)
    {
        for (int c = 0; c < channels; ++c)
            alignedFree (channelPointers[c]); // null is ignored
        delete[] channelPointers;
    }
    // Back to the empty state, so a repeated release frees nothing.
    L = nullptr;
    R = nullptr;
    channelPointers = nullptr;
    size = 0;
    channels = 0;
}
}
