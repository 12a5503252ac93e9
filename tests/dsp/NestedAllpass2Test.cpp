/*
 * Checks nestedallpass2_f, two delay lines nested in one allpass, by its impulse response and by
 * its public fields. With zero coefficients it must be a plain delay, with unit decays it must
 * keep the impulse energy, and with smaller decays it must lose some. The last test follows one
 * filter through ignored sizes, clear, a second resize and release.
 */
#include "dsp/nestedallpass2_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using velmora::dsp::nestedallpass2_f;
using namespace velmora::dsp::test;

TEST (NestedAllpass2, ZeroCoefficientsGiveThePlainDelay)
{
    nestedallpass2_f ap;
    EXPECT_EQ (ap.d1, 1.0f);
    EXPECT_EQ (ap.d2, 1.0f);
    ap.resize (7, 12);
    const auto h = impulseResponse ([&] (float x)
                                    { return ap.process (x); },
                                    60);
    // The two lengths add up: 7 + 12 = 19.
    EXPECT_EQ (onlyNonZero (h), 19);
    EXPECT_EQ (h[19], 1.0f);
}

TEST (NestedAllpass2, UnitDecaysKeepItAllpass)
{
    struct Row
    {
        float g1, g2;
    };
    for (const Row& row : { Row { 0.5f, 0.5f }, Row { -0.6f, 0.3f }, Row { 0.7f, -0.45f } })
    {
        nestedallpass2_f ap;
        ap.setG1 (row.g1);
        ap.setG2 (row.g2);
        ap.resize (23, 41);
        const auto h = impulseResponse ([&] (float x)
                                        { return ap.process (x); },
                                        60000);
        // Energy 1 holds for either sign of the gains, as long as d1 and d2 stay at their default
        // of 1.
        EXPECT_NEAR (energy (h), 1.0, 1e-4) << row.g1 << ", " << row.g2;
    }
}

TEST (NestedAllpass2, DecaysShortenTheTail)
{
    nestedallpass2_f ap;
    ap.setG1 (0.5f);
    ap.setG2 (0.5f);
    ap.setD1 (0.8f);
    ap.setD2 (0.8f);
    ap.resize (23, 41);
    const auto h = impulseResponse ([&] (float x)
                                    { return ap.process (x); },
                                    60000);
    EXPECT_LT (energy (h), 0.9);
    // An exact comparison: the tail has to end within the 60000 samples, not just become small.
    EXPECT_EQ (h.back(), 0.0f) << "the tail flushes to exact zero";
}

TEST (NestedAllpass2, ResizeClearAndRelease)
{
    nestedallpass2_f ap;
    ap.clear(); // unsized: nothing happens
    // A length below 1 in either place leaves the filter unsized, so line1 stays null.
    ap.resize (0, 5);
    ap.resize (5, -1);
    EXPECT_EQ (ap.line1, nullptr);

    ap.setG1 (0.3f);
    ap.resize (5, 6);
    // Eight samples exceed both lengths, 5 and 6, so both lines have been filled and pos1 is not
    // back at its start when clear runs.
    for (int n = 0; n < 8; ++n)
        ap.process (1.0f);
    const int pos1 = ap.pos1;
    ap.clear();
    EXPECT_EQ (ap.pos1, pos1) << "clear leaves the positions";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (ap.line1[i], 0.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (ap.line2[i], 0.0f);

    // Unlike clear, a resize puts both positions back to 0, while the gains are kept.
    ap.resize (9, 4);
    EXPECT_EQ (ap.size1, 9);
    EXPECT_EQ (ap.size2, 4);
    EXPECT_EQ (ap.pos1, 0);
    EXPECT_EQ (ap.pos2, 0);
    EXPECT_EQ (ap.g1, 0.3f);

    ap.release();
    EXPECT_EQ (ap.line1, nullptr);
    EXPECT_EQ (ap.line2, nullptr);
    EXPECT_EQ (ap.size1, 0);
    EXPECT_EQ (ap.size2, 0);
}
