/*
 * Checks the life cycle of the sample buffer: empty, allocated, cleared, released and allocated
 * again. Every test works on the open fields, and the single channel is visible through both L and
 * R. Calls in the empty state must be harmless, because release and clear are repeated there.
 */
#include "dsp/channelbuffer_f.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using velmora::dsp::channelbuffer_f;

TEST (ChannelBuffer, StartsEmpty)
{
    channelbuffer_f b;
    EXPECT_EQ (b.L, nullptr);
    EXPECT_EQ (b.R, nullptr);
    EXPECT_EQ (b.channelPointers, nullptr);
    EXPECT_EQ (b.size, 0);
    EXPECT_EQ (b.channels, 0);
    EXPECT_EQ (b.getChannel (0), nullptr);
    EXPECT_EQ (b.getChannel (5), nullptr);
    b.clear();
    b.release();
}

TEST (ChannelBuffer, AllocateGivesOneZeroedAlignedChannel)
{
    channelbuffer_f b;
    b.allocate (32768);
    ASSERT_NE (b.L, nullptr);
    EXPECT_EQ (b.L, b.R);
    EXPECT_EQ (b.getChannel (0), b.L);
    EXPECT_EQ (b.size, 32768);
    EXPECT_EQ (b.channels, 1);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (b.L) % 32, 0u);
    for (int i = 0; i < b.size; ++i)
        ASSERT_EQ (b.L[i], 0.0f) << i;
}

TEST (ChannelBuffer, NonPositiveAllocateKeepsExistingStorage)
{
    channelbuffer_f b;
    b.allocate (16);
    b.L[3] = 0.25f;
    float* before = b.L;
    // INT_MIN is included because negating it overflows an int.
    for (int n : { 0, -1, INT_MIN })
    {
        b.allocate (n);
        EXPECT_EQ (b.L, before) << n;
        EXPECT_EQ (b.size, 16) << n;
        EXPECT_EQ (b.L[3], 0.25f) << n;
    }
}

TEST (ChannelBuffer, OutOfRangeIndexGivesChannelZero)
{
    channelbuffer_f b;
    b.allocate (8);
    for (int index : { 0, 1, 5, -1, INT_MIN, INT_MAX })
        EXPECT_EQ (b.getChannel (index), b.L) << index;
}

TEST (ChannelBuffer, ClearReleaseAndReallocate)
{
    channelbuffer_f b;
    b.allocate (8);
    for (int i = 0; i < 8; ++i)
        b.L[i] = 1.0f;
    b.clear();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (b.L[i], 0.0f) << i;

    // Allocating again needs no release first, and the write to index 99 touches the last sample
    // of the longer block.
    b.allocate (100);
    EXPECT_EQ (b.size, 100);
    b.L[99] = 1.0f;

    b.release();
    EXPECT_EQ (b.L, nullptr);
    EXPECT_EQ (b.R, nullptr);
    EXPECT_EQ (b.channelPointers, nullptr);
    EXPECT_EQ (b.size, 0);
    EXPECT_EQ (b.channels, 0);
    b.release();
    b.clear();

    b.allocate (4);
    EXPECT_EQ (b.size, 4);
    // Storage obtained after a release must be zeroed too, just as on the first allocation.
    EXPECT_EQ (b.L[3], 0.0f);
}
