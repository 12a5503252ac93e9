#include "dsp/onepole_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using velmora::dsp::onepole_f;
using velmora::dsp::test::sineGain;

TEST (OnePole, LowpassCoefficientsAndDcGain)
{
    onepole_f f;
    f.setLowpass (16000.0f, 44100.0f);
    EXPECT_NEAR (f.b1, 0.68502f, 1e-5f);
    EXPECT_EQ (f.b1, f.b2);
    EXPECT_NEAR (f.a2, -0.37003f, 1e-5f);
    // t = tan(pi 16000 / 44100) is recovered from b1 = t / (t + 1).
    EXPECT_NEAR (f.b1 / (1.0f - f.b1), 2.17477f, 1e-4f);

    float y = 0.0f;
    for (int n = 0; n < 200; ++n)
        y = f.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-6f);
}

TEST (OnePole, HighpassBlocksDcAndPassesNyquist)
{
    onepole_f f;
    f.setHighpass (4.0f, 48000.0f);
    float y = 1.0f;
    for (int n = 0; n < 48000 * 2; ++n)
        y = f.process (1.0f);
    EXPECT_NEAR (y, 0.0f, 1e-4f);

    f.clear();
    float peak = 0.0f;
    for (int n = 0; n < 1000; ++n)
        peak = std::abs (f.process (n % 2 == 0 ? 1.0f : -1.0f));
    EXPECT_NEAR (peak, 1.0f, 1e-3f);
}

TEST (OnePole, ResponseMatchesTheBilinearDesign)
{
    struct Row
    {
        const char* name;
        bool lowpass;
        float cutoffHz;
        double testHz;
        double expected;
    };
    constexpr double halfPower = 0.70710678118654752;
    const Row rows[] = {
        { "lowpass at cutoff", true, 1000.0f, 1000.0, halfPower },
        { "lowpass an octave below", true, 2000.0f, 1000.0, 0.0 },
        { "highpass at cutoff", false, 500.0f, 500.0, halfPower },
        { "highpass at 4 kHz, 8 kHz tone", false, 4000.0f, 8000.0, 0.0 },
    };
    for (const auto& row : rows)
    {
        onepole_f f;
        if (row.lowpass)
            f.setLowpass (row.cutoffHz, 48000.0f);
        else
            f.setHighpass (row.cutoffHz, 48000.0f);

        // Analytic magnitude of the bilinear one-pole: with warped frequencies
        // wc = tan(pi fc / fs) and w = tan(pi f / fs).
        const double wc = std::tan (3.14159265358979323846 * row.cutoffHz / 48000.0);
        const double w = std::tan (3.14159265358979323846 * row.testHz / 48000.0);
        const double analytic = row.lowpass ? wc / std::sqrt (wc * wc + w * w) : w / std::sqrt (wc * wc + w * w);
        if (row.expected != 0.0)
            EXPECT_NEAR (analytic, row.expected, 1e-9) << row.name;

        const double measured = sineGain ([&] (float x)
                                          { return f.process (x); },
                                          row.testHz,
                                          48000.0);
        EXPECT_NEAR (measured, analytic, 2e-3) << row.name;
    }
}

// The owners clamp cut-offs to [0, rate / 2], so half the rate is a design the
// filters get (the early damping of 16000 Hz at 32 kHz, any damping at or above
// half of lower rates). Rounded to float, its tangent argument lies just past
// pi/2; the negative tangent there once gave |a2| = 1 + 2^-23, a pole outside
// the unit circle that grew without bound over half an hour of audio.
TEST (OnePole, CutoffAtHalfTheRateStaysStable)
{
    struct Row
    {
        const char* name;
        bool lowpass;
        float sampleRate;
    };
    const Row rows[] = {
        { "lowpass 8 kHz", true, 8000.0f },
        { "lowpass 22.05 kHz", true, 22050.0f },
        { "lowpass 32 kHz", true, 32000.0f },
        { "lowpass 44.1 kHz", true, 44100.0f },
        { "lowpass 192 kHz", true, 192000.0f },
        { "highpass 32 kHz", false, 32000.0f },
        { "highpass 48 kHz", false, 48000.0f },
    };
    for (const auto& row : rows)
    {
        onepole_f f;
        if (row.lowpass)
            f.setLowpass (row.sampleRate * 0.5f, row.sampleRate);
        else
            f.setHighpass (row.sampleRate * 0.5f, row.sampleRate);

        EXPECT_LE (std::abs (f.a2), 1.0f) << row.name;
        EXPECT_NEAR (f.a2, -1.0f, 1e-6f) << row.name;
        if (row.lowpass)
        {
            EXPECT_NEAR (f.b1, 1.0f, 1e-6f) << row.name << ": passes nearly everything";
            EXPECT_EQ (f.b1, f.b2) << row.name;
        }
        else
        {
            EXPECT_EQ (f.b2, -f.b1) << row.name;
            EXPECT_LT (std::abs (f.b1), 1e-6f) << row.name;
        }

        // The free response of the state decays (a2^n); it must never grow.
        f.state = 1.0f;
        float peak = 0.0f;
        for (int n = 0; n < (1 << 20); ++n)
            peak = std::max (peak, std::abs (f.process (0.0f)));
        EXPECT_LE (peak, 1.0f) << row.name;
    }
}

// Every rounding step of the design is part of the sound (the tangent's
// argument rounded to float, the rest in float). Expected bits from an
// independent evaluation of the design in that precision.
TEST (OnePole, DesignsAreBitExact)
{
    struct Row
    {
        const char* name;
        bool lowpass;
        float cutoffHz, sampleRate, b1, a2;
    };
    const Row rows[] = {
        { "lowpass 16 kHz at 44.1 kHz", true, 16000.0f, 44100.0f, 0x1.5eba76p-1f, -0x1.7ae9dap-2f },
        { "lowpass 5 kHz at 44.1 kHz", true, 5000.0f, 44100.0f, 0x1.15ad22p-2f, 0x1.d4a5b8p-2f },
        { "lowpass 1 kHz at 48 kHz", true, 1000.0f, 48000.0f, 0x1.f7e78ap-5f, 0x1.c1031p-1f },
        { "highpass 4 Hz at 48 kHz", false, 4.0f, 48000.0f, 0x1.ffddb2p-1f, 0x1.ffbb64p-1f },
        { "highpass 30 Hz at 48 kHz", false, 30.0f, 48000.0f, 0x1.feff26p-1f, 0x1.fdfe4ap-1f },
        { "highpass 5 kHz at 44.1 kHz", false, 5000.0f, 44100.0f, 0x1.75296ep-1f, 0x1.d4a5b8p-2f },
    };
    for (const auto& row : rows)
    {
        onepole_f f;
        if (row.lowpass)
            f.setLowpass (row.cutoffHz, row.sampleRate);
        else
            f.setHighpass (row.cutoffHz, row.sampleRate);
        EXPECT_EQ (f.b1, row.b1) << row.name;
        EXPECT_EQ (f.b2, row.lowpass ? row.b1 : -row.b1) << row.name;
        EXPECT_EQ (f.a2, row.a2) << row.name;
    }
}

TEST (OnePole, ZeroCutoff)
{
    onepole_f lp;
    lp.setLowpass (0.0f, 48000.0f);
    EXPECT_EQ (lp.b1, 0.0f);
    EXPECT_EQ (lp.a2, 1.0f);
    EXPECT_EQ (lp.process (1.0f), 0.0f);

    onepole_f hp;
    hp.setHighpass (0.0f, 48000.0f);
    EXPECT_EQ (hp.b1, 1.0f);
    EXPECT_EQ (hp.b2, -1.0f);
    EXPECT_EQ (hp.a2, 1.0f);
    for (float x : { 0.5f, -1.0f, 2.0f })
        EXPECT_EQ (hp.process (x), x);
}

TEST (OnePole, NanInputGivesZeroThenRecovers)
{
    onepole_f f;
    f.setLowpass (2000.0f, 48000.0f);
    for (int n = 0; n < 100; ++n)
        f.process (0.5f);
    EXPECT_EQ (f.process (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    const float next = f.process (0.5f);
    EXPECT_TRUE (std::isnormal (next));
    EXPECT_GT (next, 0.0f);
}

TEST (OnePole, ClearKeepsCoefficients)
{
    onepole_f f;
    f.setLowpass (1000.0f, 48000.0f);
    const float b1 = f.b1;
    f.process (1.0f);
    f.clear();
    EXPECT_EQ (f.state, 0.0f);
    EXPECT_EQ (f.b1, b1);
    EXPECT_EQ (f.process (1.0f), b1);
}
