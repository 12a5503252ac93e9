/*
 * Checks the DC blocker, which outputs the change in its input plus the previous output times a
 * gain just below one. The tests cover the decay after a step, the cutoff design against the
 * analytic response and exact bits, and the handling of NaN, infinity and subnormals. The stored
 * output y1 and the returned value are checked separately, since they can differ.
 */
#include "dsp/dcblocker_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using velmora::dsp::dcblocker_f;
using velmora::dsp::test::sineGain;

TEST (DcBlocker, StepDecaysByTheGainPerSample)
{
    dcblocker_f f;
    EXPECT_EQ (f.gain, 0.9999f);
    double expected = 1.0;
    for (int n = 0; n < 5000; ++n)
    {
        // After the first sample the input no longer changes, so only the feedback is left: 1,
        // then 0.9999, then 0.9999 squared and so on.
        EXPECT_NEAR (f.process (1.0f), expected, 1e-5) << n;
        expected *= 0.9999f;
    }
}

// The design puts about half the amplitude (-6 dB) at the cutoff.
TEST (DcBlocker, CutoffResponse)
{
    for (float hz : { 5.0f, 20.0f, 200.0f })
    {
        dcblocker_f f;
        f.setCutoff (hz, 48000.0f);
        const double r = f.gain;
        auto analytic = [r] (double testHz)
        {
            const double w = 2.0 * 3.14159265358979323846 * testHz / 48000.0;
            // Magnitude of (1 - 1/z) / (1 - r/z) on the unit circle; the numerator is zero at 0
            // Hz.
            return std::sqrt ((2.0 - 2.0 * std::cos (w)) / (1.0 - 2.0 * r * std::cos (w) + r * r));
        };
        EXPECT_NEAR (analytic (hz), 0.5, 0.015) << hz;

        // The formula was checked at the cutoff above; the measured gain must now follow it there
        // and far above. At 5 Hz the measured 192000 samples still hold 20 periods.
        for (double testHz : { static_cast<double> (hz), 5000.0 })
        {
            f.clear();
            const double g = sineGain ([&] (float x)
                                       { return f.process (x); },
                                       testHz,
                                       48000.0,
                                       96000,
                                       192000);
            EXPECT_NEAR (g, analytic (testHz), 2e-3) << hz << " Hz design at " << testHz << " Hz";
        }
    }
}

// The ratio 2 f / fs is rounded to float, the rest is double; expected bits
// from an independent evaluation of the design in that precision.
TEST (DcBlocker, DesignIsBitExact)
{
    struct Row
    {
        float cutoffHz, gain;
    };
    // The gains are about 0.99774 and 0.99548, so twice the cutoff gives about twice the distance
    // from one.
    for (const Row& row : { Row { 10.0f, 0x1.fed72ap-1f }, Row { 20.0f, 0x1.fdafp-1f } })
    {
        dcblocker_f f;
        f.setCutoff (row.cutoffHz, 48000.0f);
        EXPECT_EQ (f.gain, row.gain) << row.cutoffHz;
    }
}

TEST (DcBlocker, RecoversFromNan)
{
    dcblocker_f f;
    f.setCutoff (10.0f, 48000.0f);
    // Leaves non-zero values in x1 and y1 before the NaN arrives. That way the exact 0.25 expected
    // below also proves that nothing of the old feedback survived.
    f.process (0.5f);
    EXPECT_EQ (f.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (f.process (0.25f), 0.0f) << "the NaN is still in x1";
    EXPECT_EQ (f.process (0.5f), 0.25f) << "clean again: (0.5 - 0.25) + R 0";
    for (int n = 0; n < 1000; ++n)
        ASSERT_TRUE (std::isfinite (f.process (n % 2 == 0 ? 1.0f : -1.0f)));
}

// From rest y is the input itself: the recursion keeps every finite value as
// it is (subnormals too, flushed only on the way out) and drops the rest.
TEST (DcBlocker, RecursionKeepsEveryFiniteValueAndDropsTheRest)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float subnormal = std::numeric_limits<float>::denorm_min() * 5.0f;
    const struct
    {
        float in;
        // What y1 must hold after one sample. It equals the output except for subnormals, which
        // are stored but leave as zero.
        float stored;
        float out;
    } rows[] = {
        { inf, 0.0f, 0.0f },
        { -inf, 0.0f, 0.0f },
        { nan, 0.0f, 0.0f },
        { -nan, 0.0f, 0.0f },
        { std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max() },
        { -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() },
        { subnormal, subnormal, 0.0f },
        { -subnormal, -subnormal, 0.0f },
        { 0.5f, 0.5f, 0.5f },
    };
    for (const auto& row : rows)
    {
        // A new filter for each row, because the expected values hold only while x1 and y1 are
        // zero.
        dcblocker_f f;
        f.setCutoff (10.0f, 48000.0f);
        EXPECT_EQ (f.process (row.in), row.out) << row.in;
        EXPECT_EQ (f.y1, row.stored) << row.in;
    }
}

TEST (DcBlocker, ClearZeroesState)
{
    dcblocker_f f;
    f.process (1.0f);
    f.clear();
    EXPECT_EQ (f.x1, 0.0f);
    EXPECT_EQ (f.y1, 0.0f);
    EXPECT_EQ (f.gain, 0.9999f);
}
