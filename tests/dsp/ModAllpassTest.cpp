/*
 * Checks where modallpass_f puts an impulse and how much of it comes back, then how its state
 * behaves under clamping, clear, NaN input and release. Whole-sample delays go through
 * expectDelays, which sizes a filter, records its impulse response and demands a single spike of
 * exactly 1. The other tests size a filter themselves and look at energy, chosen samples or the
 * public fields.
 */
#include "dsp/modallpass_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using velmora::dsp::modallpass_f;
using namespace velmora::dsp::test;

namespace
{
struct DelayRow
{
    const char* name;
    int n;
    int depth;
    float mod;
    int expectedDelay;
};

// The gain stays at its default, so a row passes only if a fresh filter acts as a pure delay.
void expectDelays (const DelayRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto& row = rows[i];
        modallpass_f ap;
        ap.resize (row.n, row.depth);
        // The length covers n + depth even with the unclamped depth, so the spike cannot fall past
        // the end.
        const auto h = impulseResponse ([&] (float x)
                                        { return ap.process (x, row.mod); },
                                        2 * (row.n + row.depth) + 5);
        const int at = onlyNonZero (h);
        EXPECT_EQ (at, row.expectedDelay) << row.name;
        // EXPECT_EQ does not stop the loop, so a negative index must be kept away from the cast.
        if (at >= 0)
            EXPECT_EQ (h[static_cast<size_t> (at)], 1.0f) << row.name;
    }
}
}

TEST (ModAllpass, ModulationMovesTheReadPoint)
{
    // 0.9f is not exactly 0.9, so that row also needs the read offset to round to a whole sample;
    // otherwise the spike would split.
    const DelayRow rows[] = {
        { "m 0 reads n", 100, 10, 0.0f, 100 },
        { "m -1 reads n - depth", 100, 10, -1.0f, 90 },
        { "m 0.5", 100, 10, 0.5f, 105 },
        { "m 0.9", 100, 10, 0.9f, 109 },
        { "depth clamped to n, m 0", 100, 500, 0.0f, 100 },
        { "depth clamped to n, m 0.5", 100, 500, 0.5f, 150 },
        { "depth clamped to n, m -0.5", 100, 500, -0.5f, 50 },
    };
    expectDelays (rows, std::size (rows));
}

TEST (ModAllpass, ClampedDepthAtMinusOneStaysInsideTheLine)
{
    // n - depth is 0 here, a delay a line read before it is written cannot give;
    // what matters is that every read stays inside the line (the sanitizer
    // build checks) and nothing blows up.
    for (float g : { 0.0f, 0.5f })
    {
        modallpass_f ap;
        ap.setGain (g);
        ap.resize (100, 500);
        const auto h = impulseResponse ([&] (float x)
                                        { return ap.process (x, -1.0f); },
                                        1000);
        for (size_t i = 0; i < h.size(); ++i)
            ASSERT_TRUE (std::isfinite (h[i]) && std::abs (h[i]) <= 2.0f) << "g " << g << " sample " << i;
    }
}

TEST (ModAllpass, ClampedDepth)
{
    modallpass_f ap;
    ap.resize (100, 500);
    // The line holds n + depth samples after clamping: 100 + 100 here, and 100 + 0 for the
    // negative depth below.
    EXPECT_EQ (ap.size, 200);
    EXPECT_EQ (ap.depth, 100);
    EXPECT_EQ (ap.depthSamples, 100.0f);
    EXPECT_LT (ap.readPos, ap.size);
    EXPECT_EQ (ap.readPos, 0);

    ap.resize (100, -7);
    EXPECT_EQ (ap.size, 100);
    EXPECT_EQ (ap.depth, 0);
}

// An allpass keeps the energy of a unit impulse at 1. With depth 7, mod -0.37 shifts the read by
// -2.59 samples, so the interpolation between samples must not lose energy either.
TEST (ModAllpass, FractionalReadStaysAllpass)
{
    for (float mod : { -1.0f, -0.37f, 0.0f, 0.25f, 0.9f })
        for (float g : { 0.0f, 0.5f, -0.6f })
        {
            modallpass_f ap;
            ap.setGain (g);
            ap.resize (61, 7);
            const auto h = impulseResponse ([&] (float x)
                                            { return ap.process (x, mod); },
                                            40000);
            EXPECT_NEAR (energy (h), 1.0, 1e-4) << "m " << mod << " g " << g;
        }
}

TEST (ModAllpass, DecayingFormScalesTheDelayedPath)
{
    modallpass_f ap;
    ap.setDecay (0.5f);
    ap.resize (20, 4);
    auto h = impulseResponse ([&] (float x)
                              { return ap.processDecaying (x, 0.0f); },
                              50);
    EXPECT_EQ (onlyNonZero (h), 20);
    EXPECT_EQ (h[20], 0.5f);

    ap.setGain (0.5f);
    // Drops what the first impulse left in the line; the new gain survives because clear restores
    // the base gain that setGain stored.
    ap.clear();
    h = impulseResponse ([&] (float x)
                         { return ap.processDecaying (x, 0.0f); },
                         50);
    // out = decay y - g w: -0.5 at once, then 0.5 * 1 - 0.5 * 0.5 at the delay.
    EXPECT_EQ (h[0], -0.5f);
    EXPECT_EQ (h[20], 0.25f);
}

TEST (ModAllpass, ClearRestoresTheBaseGainAndStart)
{
    modallpass_f ap;
    ap.setGain (0.4f);
    ap.resize (100, 500);
    for (int n = 0; n < 77; ++n)
        ap.process (1.0f, 0.3f);
    // Writes gain directly and leaves gainBase alone, so clear has a difference to undo.
    ap.gain = 0.9f; // the owner modulates it
    ap.clear();
    EXPECT_EQ (ap.gain, 0.4f);
    EXPECT_EQ (ap.gainBase, 0.4f);
    EXPECT_EQ (ap.interp, 0.0f);
    EXPECT_EQ (ap.writePos, 0);
    EXPECT_EQ (ap.readPos, 0) << "2 depth wrapped into the line";

    ap.setGain (0.0f);
    const DelayRow rows[] = { { "after clear, m 0", 100, 500, 0.0f, 100 } };
    expectDelays (rows, 1);
}

TEST (ModAllpass, NanClearsOnceItsLapIsOver)
{
    modallpass_f ap;
    ap.setGain (0.5f);
    ap.resize (40, 8);
    ap.process (std::numeric_limits<float>::quiet_NaN(), 0.0f);
    // The output of the NaN call itself is not checked. With a line of 40 + 8 samples, 400 steps
    // are over eight laps, enough for a NaN kept in the feedback to show up again.
    for (int n = 0; n < 400; ++n)
    {
        const float y = ap.process (n % 3 == 0 ? 0.5f : -0.25f, 0.2f);
        ASSERT_TRUE (std::isfinite (y)) << n;
    }
}

TEST (ModAllpass, Release)
{
    modallpass_f ap;
    ap.resize (10, 2);
    ap.process (1.0f, 0.0f);
    ap.release();
    EXPECT_EQ (ap.buffer, nullptr);
    EXPECT_EQ (ap.size, 0);
    EXPECT_EQ (ap.readPos, 0);
    EXPECT_EQ (ap.writePos, 0);
    EXPECT_EQ (ap.interp, 0.0f);
    // Must cope with a null buffer and size 0.
    ap.clear();
    ap.resize (0, 3);
    EXPECT_EQ (ap.buffer, nullptr);
}
