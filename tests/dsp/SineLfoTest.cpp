/*
 * Checks a sine oscillator that keeps a point (x, y) and turns it by a fixed angle on each step.
 * Setting the frequency fixes the cosine and sine of that angle, and next() returns the current y
 * before turning. Float rounding slowly changes the length of the vector, so a counter triggers a
 * renormalisation every 10002 steps.
 */
#include "dsp/sinelfo_f.h"

#include <gtest/gtest.h>

#include <cmath>

using velmora::dsp::sinelfo_f;

TEST (SineLfo, ValuesAtOneHertzOfAHundred)
{
    sinelfo_f lfo;
    lfo.setFrequency (1.0f, 100.0f);
    // The frequency is kept in cycles per sample, 1 / 100 = 0.01, so values[25] is a quarter turn
    // and values[1] is sin(2 * pi / 100) = 0.06279.
    EXPECT_EQ (lfo.frequency, 0.01f);
    float values[102];
    for (float& v : values)
        v = lfo.next();
    EXPECT_EQ (values[0], 0.0f);
    EXPECT_NEAR (values[1], 0.06279f, 1e-5f);
    EXPECT_NEAR (values[25], 1.0f, 1e-5f);
    EXPECT_NEAR (values[50], 0.0f, 1e-5f);
    EXPECT_NEAR (values[75], -1.0f, 1e-5f);
    EXPECT_NEAR (values[100], 0.0f, 1e-5f);
}

// The step angle is rounded to float before cosf and sinf; expected bits from
// an independent evaluation in that precision.
TEST (SineLfo, StepIsBitExact)
{
    struct Row
    {
        float hz, sampleRate, cosStep, sinStep;
    };
    for (const Row& row : { Row { 1.0f, 100.0f, 0x1.fefd5cp-1f, 0x1.0130ap-4f }, Row { 7.0f, 44100.0f, 0x1.fffffp-1f, 0x1.0571bep-10f } })
    {
        sinelfo_f lfo;
        lfo.setFrequency (row.hz, row.sampleRate);
        EXPECT_EQ (lfo.cosStep, row.cosStep) << row.hz;
        EXPECT_EQ (lfo.sinStep, row.sinStep) << row.hz;
    }
}

TEST (SineLfo, StoppedWhenConstructed)
{
    sinelfo_f lfo;
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (lfo.next(), 0.0f);
}

TEST (SineLfo, AmplitudeStaysAtOne)
{
    struct Row
    {
        float hz;
        float rate;
    };
    for (const Row& row : { Row { 0.1f, 48000.0f }, Row { 0.4f, 34125.0f }, Row { 7.0f, 44100.0f }, Row { 1000.0f, 96000.0f } })
    {
        sinelfo_f lfo;
        lfo.setFrequency (row.hz, row.rate);
        double worst = 0.0;
        for (int n = 0; n < 1000000; ++n)
        {
            const float v = lfo.next();
            // The returned value may not exceed 1 at all, while the length of the vector is
            // allowed the small drift measured below.
            ASSERT_LE (std::abs (v), 1.0f);
            const double r = std::sqrt (static_cast<double> (lfo.x) * lfo.x + static_cast<double> (lfo.y) * lfo.y);
            worst = std::max (worst, std::abs (r - 1.0));
        }
        EXPECT_LT (worst, 2.5e-4) << row.hz << " Hz at " << row.rate; // float drift over 10002 steps
    }
}

TEST (SineLfo, RenormalisesEvery10002Steps)
{
    sinelfo_f lfo;
    lfo.setFrequency (3.0f, 48000.0f);
    for (int n = 0; n < 10001; ++n)
        lfo.next();
    EXPECT_EQ (lfo.counter, 10001);
    lfo.next();
    EXPECT_EQ (lfo.counter, 0);
    lfo.next();
    EXPECT_EQ (lfo.counter, 1);
}

TEST (SineLfo, FrequencyChangeKeepsThePhase)
{
    sinelfo_f lfo;
    lfo.setFrequency (2.0f, 1000.0f);
    for (int n = 0; n < 77; ++n)
        lfo.next();
    const float x = lfo.x;
    const float y = lfo.y;
    lfo.setFrequency (5.0f, 1000.0f);
    EXPECT_EQ (lfo.x, x);
    EXPECT_EQ (lfo.y, y);
    // The first value after the change is the old y, so the output has no jump.
    EXPECT_EQ (lfo.next(), y);
}

TEST (SineLfo, ZeroVectorStaysSilentUntilResetPhase)
{
    sinelfo_f lfo;
    lfo.setFrequency (10.0f, 1000.0f);
    lfo.x = 0.0f;
    lfo.y = 0.0f;
    // 30000 steps pass two renormalisations, at 10002 and 20004, where the zero length is divided
    // by.
    for (int n = 0; n < 30000; ++n)
    {
        const float v = lfo.next();
        ASSERT_EQ (v, 0.0f) << n; // also on the step after the division by 0
    }
    lfo.resetPhase();
    EXPECT_EQ (lfo.counter, 0);
    EXPECT_EQ (lfo.next(), 0.0f);
    // One step at 10 / 1000 = 0.01 cycles shows that the reset restored a vector of length 1.
    EXPECT_NEAR (lfo.next(), std::sin (2.0 * 3.14159265358979323846 * 0.01), 1e-6);
}
