/*
 * Checks nestedallpass3_f, which nests three delay lines and modulates the read of the innermost
 * one. The impulse response shows the total delay, the linear interpolation and the energy; the
 * last test reads the fields through clamping, clear, resize and release. The coefficients keep
 * their defaults wherever a delay is measured, so the impulse comes out unsmeared by feedback.
 */
#include "dsp/nestedallpass3_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

using velmora::dsp::nestedallpass3_f;
using namespace velmora::dsp::test;

TEST (NestedAllpass3, ModulationMovesTheInnermostRead)
{
    // expectedDelay is len1 + mod * depth + len2 + len3, with depth clamped to len1. For 20, 6, 7,
    // 11 and mod 0.5 that is 20 + 3 + 18 = 41.
    struct Row
    {
        const char* name;
        int len1, depth, len2, len3;
        float mod;
        int expectedDelay;
    };
    const Row rows[] = {
        { "no depth", 5, 0, 7, 11, 0.3f, 23 },
        { "m -1", 20, 6, 7, 11, -1.0f, 14 + 18 },
        { "m 0", 20, 6, 7, 11, 0.0f, 20 + 18 },
        { "m +1 is usable", 20, 6, 7, 11, 1.0f, 26 + 18 },
        { "m 0.5", 20, 6, 7, 11, 0.5f, 23 + 18 },
        { "depth clamped to len1, m 0", 10, 50, 3, 4, 0.0f, 10 + 7 },
        { "depth clamped to len1, m 0.5", 10, 50, 3, 4, 0.5f, 15 + 7 },
        // n - depth is 0: linear interpolation puts no weight on the newer
        // sample, so the read lands on the oldest one, the whole line.
        { "depth clamped to len1, m -1", 10, 50, 3, 4, -1.0f, 20 + 7 },
    };
    for (const auto& row : rows)
    {
        nestedallpass3_f ap;
        ap.resize (row.len1, row.depth, row.len2, row.len3);
        const auto h = impulseResponse ([&] (float x)
                                        { return ap.process (x, row.mod); },
                                        200);
        const int at = onlyNonZero (h);
        EXPECT_EQ (at, row.expectedDelay) << row.name;
        if (at >= 0)
            EXPECT_EQ (h[static_cast<size_t> (at)], 1.0f) << row.name;
    }
}

TEST (NestedAllpass3, FractionalReadInterpolatesLinearly)
{
    nestedallpass3_f ap;
    ap.resize (20, 4, 2, 3);
    // p = 4 (0.375 + 1) = 5.5: half the impulse at each of the two neighbours.
    const auto h = impulseResponse ([&] (float x)
                                    { return ap.process (x, 0.375f); },
                                    60);
    // The earliest read is 20 - 4 = 16 and the outer lines add 2 + 3 = 5, so a delay of 26.5 falls
    // between samples 26 and 27.
    EXPECT_EQ (h[16 + 5 + 5], 0.5f);
    EXPECT_EQ (h[16 + 5 + 6], 0.5f);
    // 0.25 + 0.25: linear interpolation at a half sample loses half the energy.
    EXPECT_NEAR (energy (h), 0.5, 1e-9);
}

TEST (NestedAllpass3, UnitDecaysKeepItAllpass)
{
    nestedallpass3_f ap;
    ap.setG1 (0.5f);
    ap.setG2 (-0.4f);
    ap.setG3 (0.6f);
    ap.resize (31, 8, 17, 43);
    // mod 0 reads a whole sample; a fractional read would lose energy and the sum would miss 1.
    const auto h = impulseResponse ([&] (float x)
                                    { return ap.process (x, 0.0f); },
                                    100000);
    EXPECT_NEAR (energy (h), 1.0, 1e-4);
}

TEST (NestedAllpass3, ClampedDepthAndRestart)
{
    nestedallpass3_f ap;
    ap.resize (10, 50, 3, 4);
    // 10 + 10, since the depth of 50 is clamped to len1.
    EXPECT_EQ (ap.size1, 20);
    EXPECT_EQ (ap.depth, 10);
    EXPECT_EQ (ap.depthSamples, 10.0f);
    EXPECT_EQ (ap.readPos1, 0) << "2 depth wrapped into the line";

    for (int n = 0; n < 9; ++n)
        ap.process (1.0f, 0.2f);
    const int pos2 = ap.pos2;
    const int pos3 = ap.pos3;
    // Restarts only the modulated line's positions; pos2 and pos3 carry on from where they were.
    ap.clear();
    EXPECT_EQ (ap.writePos1, 0);
    EXPECT_EQ (ap.readPos1, 0);
    EXPECT_EQ (ap.pos2, pos2);
    EXPECT_EQ (ap.pos3, pos3);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (ap.line1[i], 0.0f);

    ap.resize (8, 3, 0, 4); // any length below 1: ignored
    EXPECT_EQ (ap.size1, 20);
    // The negative depth becomes 0, so the line is just 8 long. This valid resize also restarts
    // pos2, which clear did not.
    ap.resize (8, -3, 2, 4);
    EXPECT_EQ (ap.size1, 8);
    EXPECT_EQ (ap.depth, 0);
    EXPECT_EQ (ap.readPos1, 0);
    EXPECT_EQ (ap.pos2, 0);

    ap.release();
    EXPECT_EQ (ap.line1, nullptr);
    EXPECT_EQ (ap.line3, nullptr);
    EXPECT_EQ (ap.size1, 0);
    // Has to accept the released state, where the lines are null.
    ap.clear();
}
