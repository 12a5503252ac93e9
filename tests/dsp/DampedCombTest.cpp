/*
 * Checks the comb filter in both its forms, feed-forward and damped feedback, mostly by comparing
 * impulse responses with values worked out by hand. The remaining tests look at the open buffer,
 * position and filter state after a resize, a clear and a release. A comb without a line passes
 * its input through, both before the first resize and after a release.
 */
#include "dsp/dampedcomb_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using velmora::dsp::dampedcomb_f;
using namespace velmora::dsp::test;

TEST (DampedComb, FeedForwardImpulse)
{
    dampedcomb_f c;
    c.setFeedback (0.5f);
    c.resize (2);
    const auto h = impulseResponse ([&] (float x)
                                    { return c.processFeedForward (x); },
                                    4);
    // The input passes at once and returns two samples later, scaled by the feedback of 0.5.
    EXPECT_EQ (h, (std::vector<float> { 1, 0, 0.5f, 0 }));
}

TEST (DampedComb, UnsizedIsPassThrough)
{
    dampedcomb_f c;
    EXPECT_EQ (c.damp2, 1.0f);
    EXPECT_EQ (c.process (0.3f), 0.3f);
}

TEST (DampedComb, UndampedEchoes)
{
    dampedcomb_f c;
    c.setFeedback (0.5f);
    c.setDamp (0.0f);
    c.resize (3);
    const auto h = impulseResponse ([&] (float x)
                                    { return c.process (x); },
                                    10);
    // The output comes from the line, so the impulse first appears after 3 samples at full level,
    // then halves every 3 samples.
    EXPECT_EQ (h, (std::vector<float> { 0, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0.25f }));
}

TEST (DampedComb, DampingLowpassesTheFeedback)
{
    dampedcomb_f c;
    c.setFeedback (0.7f);
    c.setDamp (0.3f);
    EXPECT_EQ (c.damp1, 0.3f);
    EXPECT_EQ (c.damp2, 0.7f);
    c.resize (5);

    // DC: the low-pass passes it whole, so the loop settles at 1 / (1 - feedback).
    float y = 0.0f;
    for (int n = 0; n < 2000; ++n)
        y = c.process (1.0f);
    EXPECT_NEAR (y, 1.0f / (1.0f - 0.7f), 1e-4f);

    // Second echo: 0.7 (feedback) x 0.7 (damp2) of the first, the rest smeared after it.
    c.clear();
    const auto h = impulseResponse ([&] (float x)
                                    { return c.process (x); },
                                    12);
    EXPECT_EQ (h[5], 1.0f);
    EXPECT_NEAR (h[10], 0.49f, 1e-6f);
    EXPECT_NEAR (h[11], 0.7f * 0.7f * 0.3f, 1e-6f);
}

TEST (DampedComb, ResizeCarriesTheStoredSamples)
{
    dampedcomb_f c;
    c.setFeedback (0.9f);
    c.resize (3);
    c.buffer[0] = 1.0f;
    c.buffer[1] = 2.0f;
    c.buffer[2] = 1.0e-40f; // leaves flushed
    // Set by hand so that the zero expected after the resize proves a reset.
    c.filterState = 0.5f;
    c.resize (5);
    // The old samples move to the end behind two zeros and keep their order, so each is read two
    // samples later.
    EXPECT_EQ (std::vector<float> (c.buffer, c.buffer + 5), (std::vector<float> { 0, 0, 1, 2, 0 }));
    EXPECT_EQ (c.filterState, 0.0f);
    EXPECT_EQ (c.pos, 0);
}

TEST (DampedComb, ClearAndRelease)
{
    dampedcomb_f c;
    c.setFeedback (0.5f);
    c.resize (4);
    // Seven samples in a line of four leave the position at 3, so the zero expected after the
    // clear means something.
    for (int n = 0; n < 7; ++n)
        c.process (1.0f);
    c.clear();
    EXPECT_EQ (c.filterState, 0.0f);
    EXPECT_EQ (c.pos, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (c.buffer[i], 0.0f);

    c.release();
    EXPECT_EQ (c.buffer, nullptr);
    EXPECT_EQ (c.size, 0);
    EXPECT_EQ (c.process (0.25f), 0.25f);
    c.clear();
}
