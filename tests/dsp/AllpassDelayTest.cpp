#include "dsp/allpassdelay_f.h"

#include "DspTestHelpers.h"
#include "dsp/silence_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using velmora::dsp::allpassdelay_f;
using namespace velmora::dsp::test;

TEST (AllpassDelay, ImpulseResponse)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (3);
    const auto h = impulseResponse ([&] (float x)
                                    { return ap.process (x); },
                                    7);
    EXPECT_EQ (h, (std::vector<float> { -0.5f, 0, 0, 0.75f, 0, 0, 0.375f }));
}

TEST (AllpassDelay, MagnitudeIsFlat)
{
    for (float g : { -0.7f, 0.3f, 0.5f, 0.75f })
    {
        allpassdelay_f ap;
        ap.setGain (g);
        ap.resize (37);
        EXPECT_NEAR (energy (impulseResponse ([&] (float x)
                                              { return ap.process (x); },
                                              20000)),
                     1.0,
                     1e-5)
            << g;
    }
}

TEST (AllpassDelay, ResizeCarriesTheZeroInputOutput)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (3);
    for (int i = 0; i < 3; ++i)
        ap.sample (i) = 1.0f;
    ap.resize (5);
    std::vector<float> line; // in read order: where it starts in memory is the line's own choice
    for (int i = 0; i < 5; ++i)
        line.push_back (ap.sample (i));
    EXPECT_EQ (line, (std::vector<float> { 0, 0, 0.75f, 0.75f, 0.75f }));
    EXPECT_EQ (ap.gain, 0.5f);
}

TEST (AllpassDelay, LineKeepsTheUnflushedValue)
{
    allpassdelay_f ap;
    ap.resize (2);
    const float subnormal = 1.0e-40f;
    EXPECT_EQ (ap.process (subnormal), 0.0f);
    EXPECT_EQ (ap.sample (1), subnormal);
    ap.process (0.0f);
    EXPECT_EQ (ap.process (0.0f), 0.0f) << "the subnormal leaves the line flushed";
}

TEST (AllpassDelay, ClearAndRelease)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (3);
    ap.process (1.0f);
    ap.process (1.0f);
    ap.clear();
    EXPECT_EQ (ap.pos, 0);
    EXPECT_EQ (energy (impulseResponse ([&] (float x)
                                        { return ap.process (0.0f * x); },
                                        6)),
               0.0);

    ap.release();
    EXPECT_EQ (ap.buffer, nullptr);
    EXPECT_EQ (ap.size, 0);
    EXPECT_EQ (ap.pos, 0);
    ap.clear();
    ap.resize (0);
    EXPECT_EQ (ap.size, 0);
}

// The smallest subnormals a gain above 0.5 keeps circulating lie far below the
// floor: at rest they are dropped. The resting writes store +0 where processing
// would write, from the write position on, also when the run wraps the ring,
// is longer than the line, or the line fills the ring; what they have not
// reached yet stays as it was, and the positions move as processing moves them.
TEST (AllpassDelay, RestingAdvanceZeroesWhereTheWritesGo)
{
    struct Row
    {
        int size;
        int reserved;
        int played; // samples before the rest, moving the positions
        int n;
    };
    const Row rows[] = {
        { 5, 5, 3, 2 },
        { 5, 8, 6, 13 },
        { 100, 128, 90, 300 },
        { 100, 1024, 1000, 77 },
        { 64, 64, 10, 200 },
        { 1, 4, 3, 9 },
        // A ring far longer than the line: one copy must not run past the line.
        { 5, 64, 3, 40 },
        { 3, 16, 20, 31 },
    };
    for (const auto& row : rows)
    {
        allpassdelay_f resting, playing;
        for (allpassdelay_f* a : { &resting, &playing })
        {
            a->setGain (0.78f);
            a->reserve (row.reserved);
            a->resize (row.size);
            for (int i = 0; i < row.played; ++i)
                a->process (0.0f);
        }
        // 0, +-1 and +-2 times the smallest subnormal: 0.78 z rounds back to z.
        std::uint32_t seed = 99u + (std::uint32_t) row.size;
        for (int i = 0; i < row.size; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float z = std::numeric_limits<float>::denorm_min() * (float) ((int) (seed >> 29) % 5 - 2);
            resting.sample (i) = z;
            playing.sample (i) = z;
        }
        using namespace velmora::dsp::silence;
        ASSERT_TRUE (belowFloor (lineOf (resting), 0, resting.size)) << row.size;

        std::vector<float> before (resting.buffer, resting.buffer + resting.capacity);
        const int start = resting.pos;
        int stale = resting.capacity;
        advance (resting, row.n, stale);
        for (int i = 0; i < row.n; ++i)
            playing.process (0.0f);
        EXPECT_EQ (resting.pos, playing.pos) << row.size;
        EXPECT_EQ (stale, std::max (0, resting.capacity - row.n)) << row.size;
        for (int k = 0; k < resting.capacity; ++k)
        {
            const int q = (start + k) & resting.mask;
            const float expected = k < row.n ? 0.0f : before[(size_t) q];
            EXPECT_EQ (std::memcmp (&resting.buffer[q], &expected, sizeof (float)), 0) << row.size << " at " << k;
        }
    }
}
