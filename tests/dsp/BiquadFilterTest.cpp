/*
 * Checks the biquad's two designs, all-pass and low-pass by bandwidth, first by their coefficients
 * and then by what the running filter does to sines. The coefficient tests read the open fields
 * after a design call; the response tests push samples through process and compare steady-state
 * gain. The last two tests cover the state: how it gets rid of a NaN, and that clearing it leaves
 * the design in place.
 */
#include "dsp/biquadfilter_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using velmora::dsp::biquadfilter_f;
using velmora::dsp::test::sineGain;

TEST (BiquadFilter, AllpassCoefficients)
{
    biquadfilter_f f;
    f.setAllpass (750.0f, 4.0f, 48000.0f);
    EXPECT_NEAR (f.b2, 1.0f, 1e-6f);
    // An all-pass has its denominator reversed as numerator: b0 = a2, b1 = a1 and b2 = 1. That
    // symmetry is what keeps the gain at one.
    EXPECT_EQ (f.b0, f.a2);
    EXPECT_EQ (f.b1, f.a1);
    EXPECT_LT (f.a1, 0.0f);
}

// Every rounding step of the design is part of the sound (w, sin, cos, alpha
// and k rounded to float, the coefficients formed in double). Expected bits
// from an independent evaluation of the design in that precision.
TEST (BiquadFilter, DesignsAreBitExact)
{
    // Both designs share their denominator, so allpassA1 and allpassB0 also serve as the expected
    // a1 and a2 of the low-pass. Its b1 is twice b0, which shows as the same digits with the
    // exponent one higher.
    struct Row
    {
        const char* name;
        float centreHz, octaves, sampleRate;
        float allpassB0, allpassA1, lowpassB0, lowpassB1;
    };
    const Row rows[] = {
        { "750 Hz, 4 oct, 48 kHz", 750.0f, 4.0f, 48000.0f, 0x1.60af3cp-1f, -0x1.ae42aap+0f, 0x1.0a7a08p-9f, 0x1.0a7a08p-8f },
        { "500 Hz, 2 oct, 44.1 kHz", 500.0f, 2.0f, 44100.0f, 0x1.cc0ecp-1f, -0x1.e4cbccp+0f, 0x1.3b95p-10f, 0x1.3b95p-9f },
        { "3 kHz, 0.5 oct, 96 kHz", 3000.0f, 0.5f, 96000.0f, 0x1.de23cp-1f, -0x1.e58ea4p+0f, 0x1.306792p-7f, 0x1.306792p-6f },
    };
    for (const auto& row : rows)
    {
        biquadfilter_f ap;
        ap.setAllpass (row.centreHz, row.octaves, row.sampleRate);
        EXPECT_EQ (ap.b0, row.allpassB0) << row.name;
        EXPECT_EQ (ap.a2, row.allpassB0) << row.name;
        EXPECT_EQ (ap.a1, row.allpassA1) << row.name;
        EXPECT_EQ (ap.b1, row.allpassA1) << row.name;
        EXPECT_EQ (ap.b2, 1.0f) << row.name;

        biquadfilter_f lp;
        lp.setLowpassBandwidth (row.centreHz, row.octaves, row.sampleRate);
        EXPECT_EQ (lp.b0, row.lowpassB0) << row.name;
        EXPECT_EQ (lp.b2, row.lowpassB0) << row.name;
        EXPECT_EQ (lp.b1, row.lowpassB1) << row.name;
        EXPECT_EQ (lp.a1, row.allpassA1) << row.name;
        EXPECT_EQ (lp.a2, row.allpassB0) << row.name;
    }
}

TEST (BiquadFilter, AllpassKeepsAmplitudeAtEveryFrequency)
{
    struct Row
    {
        float centreHz;
        float octaves;
    };
    const Row designs[] = { { 750.0f, 4.0f }, { 3000.0f, 0.5f }, { 120.0f, 2.0f } };
    for (const auto& design : designs)
        for (double hz : { 40.0, 300.0, 750.0, 3000.0, 11000.0, 19000.0 })
        {
            biquadfilter_f f;
            f.setAllpass (design.centreHz, design.octaves, 48000.0f);
            // At 40 Hz the 96000 measured samples hold 80 full periods, enough for the RMS ratio
            // to be steady.
            const double g = sineGain ([&] (float x)
                                       { return f.process (x); },
                                       hz,
                                       48000.0,
                                       24000,
                                       96000);
            EXPECT_NEAR (g, 1.0, 2e-3) << design.centreHz << " Hz / " << design.octaves << " oct at " << hz << " Hz";
        }
}

TEST (BiquadFilter, LowpassBandwidthResponse)
{
    struct Row
    {
        float centreHz;
        float octaves;
    };
    const Row rows[] = { { 1000.0f, 1.0f }, { 5000.0f, 2.0f }, { 200.0f, 0.7f } };
    for (const auto& row : rows)
    {
        biquadfilter_f f;
        f.setLowpassBandwidth (row.centreHz, row.octaves, 48000.0f);
        // At 0 Hz every delayed sample equals the current one, so the gain is the sum of the b
        // coefficients over one plus the sum of the a coefficients.
        const float dc = (f.b0 + f.b1 + f.b2) / (1.0f + f.a1 + f.a2);
        EXPECT_NEAR (dc, 1.0f, 1e-4f) << row.centreHz;

        // At the centre the gain of this design is sin(w) / (2 alpha).
        const double w = 2.0 * 3.14159265358979323846 * row.centreHz / 48000.0;
        const double alpha = std::sin (w) * std::sinh (std::log (2.0) / 2.0 * row.octaves * w / std::sin (w));
        const double atCentre = sineGain ([&] (float x)
                                          { return f.process (x); },
                                          row.centreHz,
                                          48000.0);
        // For 1000 Hz and one octave the expected gain is about 1.41, so this low-pass may rise
        // above one at its centre.
        EXPECT_NEAR (atCentre, std::sin (w) / (2.0 * alpha), 3e-3) << row.centreHz;

        f.clear();
        const double high = sineGain ([&] (float x)
                                      { return f.process (x); },
                                      4.0 * row.centreHz,
                                      48000.0);
        EXPECT_LT (high, 0.1) << row.centreHz;
    }
}

TEST (BiquadFilter, NanInputGivesThreeZerosThenRecovers)
{
    biquadfilter_f f;
    f.setLowpassBandwidth (2000.0f, 1.0f, 48000.0f);
    for (int n = 0; n < 200; ++n)
        f.process (0.5f);
    // The NaN spoils three sums in a row: as the current input, then as x1, then as x2. The output
    // must be zero each time, and the feedback must not keep the NaN, or the filter would never
    // recover.
    EXPECT_EQ (f.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (f.process (0.5f), 0.0f) << "NaN in x1";
    EXPECT_EQ (f.process (0.5f), 0.0f) << "NaN in x2";
    const float next = f.process (0.5f);
    EXPECT_TRUE (std::isnormal (next));
    for (int n = 0; n < 2000; ++n)
        ASSERT_TRUE (std::isfinite (f.process (0.5f)));
    // The gain at 0 Hz is one, so a constant 0.5 has to settle at 0.5 again.
    EXPECT_NEAR (f.process (0.5f), 0.5f, 1e-4f);
}

TEST (BiquadFilter, ClearKeepsCoefficients)
{
    biquadfilter_f f;
    f.setAllpass (750.0f, 4.0f, 48000.0f);
    const float b0 = f.b0;
    f.process (1.0f);
    f.process (0.3f);
    f.clear();
    EXPECT_EQ (f.x1, 0.0f);
    EXPECT_EQ (f.x2, 0.0f);
    EXPECT_EQ (f.y1, 0.0f);
    EXPECT_EQ (f.y2, 0.0f);
    // With the state at zero, the first output for an input of one is b0 alone; any leftover
    // history would show here.
    EXPECT_EQ (f.process (1.0f), b0);
}
