/*
 * Checks the decay measurements against signals whose answer is known beforehand. Noise with a set
 * RT60 goes through schroederDecayDb, whose curve measureRt60 then fits, and straight lines in dB
 * go to the fit directly. The search for the start of the tail is tried on hand-placed samples,
 * both from memory and through a chunked reader.
 */
#include <gtest/gtest.h>

#include "DecayAnalysis.h"
#include "TestNoise.h"

#include <cmath>

using namespace velmora::render;

namespace
{
// Noise under an exponential envelope that falls 60 dB in rt60 seconds:
// its Schroeder curve is a straight line of slope -60 / rt60 dB/s.
std::vector<float> decayingNoise (double rt60, double sampleRate, double seconds)
{
    std::vector<float> out ((size_t) (seconds * sampleRate));
    testsupport::LcgNoise noise { 1 };
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        // The amplitude has fallen to 10^-3, which is -60 dB, when t reaches rt60.
        out[i] = (float) (noise.next() * std::pow (10.0, -3.0 * t / rt60));
    }
    return out;
}
}

TEST (DecayAnalysis, MeasuresTheRt60OfAnExponentialDecay)
{
    struct Row
    {
        const char* name;
        double rt60;
        double seconds;
    };
    // Both signals last well past their RT60, so the curve falls through the whole range a T30 fit
    // needs before the data ends.
    const Row rows[] = {
        { "small room", 0.3, 1.0 },
        { "hall", 2.5, 6.0 },
    };

    for (const auto& row : rows)
    {
        const double rate = 8000.0;
        const auto signal = decayingNoise (row.rt60, rate, row.seconds);
        const std::vector<const float*> channels { signal.data() };
        const auto curve = schroederDecayDb (channels, 0, (int) signal.size());
        const auto fit = measureRt60 (curve, rate);

        ASSERT_TRUE (fit.valid) << row.name;
        EXPECT_EQ (fit.method, "T30") << row.name;
        EXPECT_NEAR (fit.rt60Seconds, row.rt60, 0.05 * row.rt60) << row.name;
    }
}

TEST (DecayAnalysis, CurveStartsAtZeroAndNeverRises)
{
    const auto signal = decayingNoise (0.5, 8000.0, 1.0);
    // The same samples on two channels, started 100 in: the curve covers the remaining 7900
    // samples and is relative to its own first value.
    const std::vector<const float*> channels { signal.data(), signal.data() };
    const auto curve = schroederDecayDb (channels, 100, (int) signal.size());

    ASSERT_EQ (curve.size(), signal.size() - 100);
    EXPECT_DOUBLE_EQ (curve.front(), 0.0);
    for (size_t i = 1; i < curve.size(); ++i)
        ASSERT_LE (curve[i], curve[i - 1]) << "at " << i;
}

TEST (DecayAnalysis, FallsBackToT20AndGivesUpOnShallowCurves)
{
    // Straight lines in dB: the fit is exact, RT60 = 60 dB / slope.
    const auto line = [] (double endDb)
    {
        std::vector<double> curve (1001);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = endDb * (double) i / 1000.0;
        return curve;
    };

    // A T30 fit needs the curve to reach -35 dB and a T20 fit -25 dB, so a line ending at -30 dB
    // leaves T20 alone.
    const auto t20 = measureRt60 (line (-30.0), 1000.0); // 30 dB in 1 s
    ASSERT_TRUE (t20.valid);
    EXPECT_EQ (t20.method, "T20");
    EXPECT_NEAR (t20.rt60Seconds, 2.0, 1.0e-9);

    const auto t30 = measureRt60 (line (-60.0), 1000.0);
    ASSERT_TRUE (t30.valid);
    EXPECT_EQ (t30.method, "T30");
    EXPECT_NEAR (t30.rt60Seconds, 1.0, 1.0e-9);

    // No fit exists for a curve that stops above -25 dB, an empty one, or one without a usable
    // rate.
    EXPECT_FALSE (measureRt60 (line (-20.0), 1000.0).valid);
    EXPECT_FALSE (measureRt60 ({}, 1000.0).valid);
    EXPECT_FALSE (measureRt60 (line (-60.0), 0.0).valid);
}

TEST (DecayAnalysis, TailStartsAfterTheLastSoundOfTheInput)
{
    std::vector<float> left (1000, 0.0f), right (1000, 0.0f);
    left[10] = 1.0f;
    right[400] = 0.01f; // -40 dB: still sound
    left[700] = 0.0001f; // -80 dB: below the threshold

    // The result is the index after the last sound: right[400] gives 401, and without that channel
    // left[10] gives 11.
    EXPECT_EQ (findTailStart ({ left.data(), right.data() }, 1000), 401);
    EXPECT_EQ (findTailStart ({ left.data() }, 1000), 11);

    const std::vector<float> silence (100, 0.0f);
    EXPECT_EQ (findTailStart ({ silence.data() }, 100), -1);

    // Read in chunks, as a render reads its input: the last sound in the last
    // chunk, in an earlier one, at a chunk's first or last sample.
    for (const int chunk : { 1, 7, 400, 401, 1000, 4096 })
    {
        int reads = 0;
        const auto read = [&] (std::int64_t start, int count) -> std::vector<const float*>
        {
            ++reads;
            EXPECT_LE (start + count, 1000) << "chunk " << chunk;
            EXPECT_LE (count, chunk);
            return { left.data() + start, right.data() + start };
        };
        EXPECT_EQ (findTailStart (read, 1000, chunk), 401) << "chunk " << chunk;
        // One pass over everything and one back to sample 400: with chunks of 7 the limit is 143 +
        // 86 + 1 = 230 reads.
        EXPECT_LE (reads, (1000 + chunk - 1) / chunk + (1000 - 400 + chunk - 1) / chunk + 1) << "chunk " << chunk << ": the backward scan stops at the sound";
    }
}
