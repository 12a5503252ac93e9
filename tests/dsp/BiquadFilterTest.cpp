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
    EXPECT_EQ (f.b0, f.a2);
    EXPECT_EQ (f.b1, f.a1);
    EXPECT_LT (f.a1, 0.0f);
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
        const float dc = (f.b0 + f.b1 + f.b2) / (1.0f + f.a1 + f.a2);
        EXPECT_NEAR (dc, 1.0f, 1e-4f) << row.centreHz;

        // At the centre the gain of this design is sin(w) / (2 alpha).
        const double w = 2.0 * 3.14159265358979323846 * row.centreHz / 48000.0;
        const double alpha = std::sin (w) * std::sinh (std::log (2.0) / 2.0 * row.octaves * w / std::sin (w));
        const double atCentre = sineGain ([&] (float x)
                                          { return f.process (x); },
                                          row.centreHz,
                                          48000.0);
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
    EXPECT_EQ (f.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (f.process (0.5f), 0.0f) << "NaN in x1";
    EXPECT_EQ (f.process (0.5f), 0.0f) << "NaN in x2";
    const float next = f.process (0.5f);
    EXPECT_TRUE (std::isnormal (next));
    for (int n = 0; n < 2000; ++n)
        ASSERT_TRUE (std::isfinite (f.process (0.5f)));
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
    EXPECT_EQ (f.process (1.0f), b0);
}
