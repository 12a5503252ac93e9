/*
 * Drives the shared reverberator base through a minimal subclass and checks its settings, delay
 * lengths and virtual calls. Setters on the probe change the base's state, and the tests then read
 * getters, public gains and delay sizes, or send an impulse through the process method. The rate,
 * size factor and signed predelay together decide how long the dry and wet delay pairs are.
 * Counters in the probe show which overridable steps a setter reached, and a second subclass
 * replaces two queries to prove that the helpers go through them.
 */
#include "dsp/reverbbase_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using velmora::dsp::reverbbase_f;

namespace
{
// Smallest concrete reverberator: dry and wet paths of the base, no width mix.
// Counts the overridable steps so the tests can see the virtual calls.
class probereverb_f : public reverbbase_f
{
public:
    // Virtual calls made while the base is being constructed cannot reach this class, so both
    // counters hold only calls made after construction.
    int rebuilds = 0;
    int clears = 0;

    // Counts the call and then forwards it, so the base still does its own work and the other
    // tests see its normal behaviour.
    void rebuildForRate() override
    {
        ++rebuilds;
        reverbbase_f::rebuildForRate();
    }

    void clear() override
    {
        ++clears;
        reverbbase_f::clear();
    }

    // Each side feeds its input to both of its delays, so an impulse comes out once at the dry
    // delay and once at the wet delay. The plain wet gain is used here, not wetSame and wetCross,
    // so the width has no effect on this output.
    void process (const float* inL, const float* inR, float* outL, float* outR, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            outL[i] = dryDelayL.process (inL[i]) * dry + wetDelayL.process (inL[i]) * wet;
            outR[i] = dryDelayR.process (inR[i]) * dry + wetDelayR.process (inR[i]) * wet;
        }
    }
};

// Overrides the rate and length queries to show that the helpers call them.
class overriddenreverb_f : public probereverb_f
{
public:
    // Half of 1000 is 500, far from the 24000 that the default rate would give, so a helper that
    // bypassed this override would show at once.
    float getWorkingRate() const override { return 1000.0f; }
    // The added 4 marks results that came through this override. Overriding one overload hides the
    // base's others by name, so the using-declaration is needed to keep the call with a
    // whole-number length visible.
    int scaledLength (float length, float factor) const override { return static_cast<int> (length * factor) + 4; }
    using probereverb_f::scaledLength;
};

// Feeds an impulse on both sides, returns the left output.
std::vector<float> impulseResponse (reverbbase_f& r, int length)
{
    // The length must be at least 1, because the first sample is written unconditionally, and it
    // must exceed the longest delay or the echo falls outside the result.
    std::vector<float> in (static_cast<size_t> (length), 0.0f), outL (in.size()), outR (in.size());
    in[0] = 1.0f;
    r.process (in.data(), in.data(), outL.data(), outR.data(), length);
    return outL;
}
}

TEST (ReverbBase, ConstructedState)
{
    probereverb_f r;
    EXPECT_EQ (r.getWet(), 1.0f);
    EXPECT_EQ (r.getWetDb(), 0.0f);
    EXPECT_EQ (r.wetSame, 1.0f);
    EXPECT_EQ (r.wetCross, 0.0f);
    EXPECT_EQ (r.getDry(), 1.0f);
    EXPECT_EQ (r.getDryDb(), 0.0f);
    EXPECT_EQ (r.getWidth(), 1.0f);
    EXPECT_TRUE (r.getPrimeLengths());
    EXPECT_FALSE (r.getClearOnRateChange());
    EXPECT_EQ (r.getSizeFactor(), 1.0f);
    EXPECT_EQ (r.getSampleRate(), 48000.0f);
    EXPECT_EQ (r.getPredelaySamples(), 0);
    EXPECT_EQ (r.getPredelayMs(), 0.0f);
    EXPECT_EQ (r.getReverbType(), 0);
    EXPECT_EQ (r.getLatency(), 0);
    // A line of size 0 passes its input straight through, so a fresh reverberator delays neither
    // path.
    for (const auto* d : { &r.dryDelayL, &r.dryDelayR, &r.wetDelayL, &r.wetDelayR })
        EXPECT_EQ (d->size, 0);
}

TEST (ReverbBase, RateAndSizeGuards)
{
    struct Row
    {
        std::string name;
        bool setsRate;
        float value;
        bool accepted;
    };
    // NaN compares false with everything, so a guard of the form "rate <= 0" would let it in. The
    // row pins down that it is refused like zero and negative rates.
    const std::vector<Row> rows = {
        { "rate 0", true, 0.0f, false },
        { "rate -44100", true, -44100.0f, false },
        { "rate NaN", true, std::numeric_limits<float>::quiet_NaN(), false },
        { "rate 96000", true, 96000.0f, true },
        { "size -1", false, -1.0f, false },
        { "size 0", false, 0.0f, false },
        { "size 1.5", false, 1.5f, true },
    };

    for (const auto& row : rows)
    {
        for (const bool clearOnChange : { false, true })
        {
            SCOPED_TRACE (row.name + (clearOnChange ? ", clearing" : ", keeping"));
            // A new probe for each case starts with counters at 0 and default settings, so a
            // refused value must leave 48000 and 1 in place.
            probereverb_f r;
            r.setClearOnRateChange (clearOnChange);
            if (row.setsRate)
                r.setSampleRate (row.value);
            else
                r.setSizeFactor (row.value);

            EXPECT_EQ (r.getSampleRate(), row.accepted && row.setsRate ? row.value : 48000.0f);
            EXPECT_EQ (r.getSizeFactor(), row.accepted && ! row.setsRate ? row.value : 1.0f);
            // A refused value must not trigger a rebuild, and an accepted one triggers exactly
            // one. The clear needs both an accepted value and the option switched on.
            EXPECT_EQ (r.rebuilds, row.accepted ? 1 : 0);
            EXPECT_EQ (r.clears, row.accepted && clearOnChange ? 1 : 0);
        }
    }
}

TEST (ReverbBase, ScaledRate)
{
    probereverb_f r;
    r.setSampleRate (44100.0f);
    r.setSizeFactor (1.2f);
    // The size factor multiplies the rate: 44100 * 1.2 = 52920. The comparison allows a few units
    // of rounding because 1.2 has no exact float form.
    EXPECT_FLOAT_EQ (r.getScaledRate(), 52920.0f);
}

TEST (ReverbBase, GainInvariants)
{
    enum class Setter
    {
        wet,
        wetDb,
        dry,
        dryDb,
        width
    };
    // Steps run in the order listed, which lets a row show that an earlier width survives a later
    // change of level.
    struct Step
    {
        Setter setter;
        float value;
    };
    struct Row
    {
        std::string name;
        std::vector<Step> steps;
        float wet, wetDb, wetSame, wetCross, dry, dryDb;
    };
    // The table holds rounded figures, such as 0.50119 for 10^(-6/20) = 0.501187..., so exact
    // comparison would fail.
    const float tol = 1.0e-4f;
    // The mix follows wetSame = wet * (1 + width) / 2 and wetCross = wet * (1 - width) / 2. For
    // width 0.2 and wet 0.5 that gives 0.3 and 0.2, and the two sum to the wet gain. A gain of 0
    // has no finite decibel value, so 2 dB is stored in its place while the linear gain stays 0.
    const std::vector<Row> rows = {
        { "wet 0 stores 2 dB", { { Setter::wet, 0.0f } }, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f },
        { "wet -6 dB", { { Setter::wetDb, -6.0f } }, 0.50119f, -6.0f, 0.50119f, 0.0f, 1.0f, 0.0f },
        { "wet 0.5", { { Setter::wet, 0.5f } }, 0.5f, -6.0206f, 0.5f, 0.0f, 1.0f, 0.0f },
        { "width 0", { { Setter::width, 0.0f } }, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f },
        { "width -1 swaps", { { Setter::width, -1.0f } }, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f },
        { "width 0.2 of wet 0.5", { { Setter::width, 0.2f }, { Setter::wet, 0.5f } }, 0.5f, -6.0206f, 0.3f, 0.2f, 1.0f, 0.0f },
        { "width kept through dB", { { Setter::width, 0.0f }, { Setter::wetDb, -6.0f } }, 0.50119f, -6.0f, 0.25059f, 0.25059f, 1.0f, 0.0f },
        { "dry 0 stores 2 dB", { { Setter::dry, 0.0f } }, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2.0f },
        { "dry 0.8", { { Setter::dry, 0.8f } }, 1.0f, 0.0f, 1.0f, 0.0f, 0.8f, -1.9382f },
        { "dry -6 dB leaves the wet mix", { { Setter::width, 0.0f }, { Setter::dryDb, -6.0f } }, 1.0f, 0.0f, 0.5f, 0.5f, 0.50119f, -6.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        probereverb_f r;
        for (const auto& step : row.steps)
        {
            switch (step.setter)
            {
                case Setter::wet:
                    r.setWet (step.value);
                    break;
                case Setter::wetDb:
                    r.setWetDb (step.value);
                    break;
                case Setter::dry:
                    r.setDry (step.value);
                    break;
                case Setter::dryDb:
                    r.setDryDb (step.value);
                    break;
                case Setter::width:
                    r.setWidth (step.value);
                    break;
            }
        }
        EXPECT_NEAR (r.getWet(), row.wet, tol);
        EXPECT_NEAR (r.getWetDb(), row.wetDb, tol);
        EXPECT_NEAR (r.wetSame, row.wetSame, tol);
        EXPECT_NEAR (r.wetCross, row.wetCross, tol);
        EXPECT_NEAR (r.getDry(), row.dry, tol);
        EXPECT_NEAR (r.getDryDb(), row.dryDb, tol);
    }
}

TEST (ReverbBase, PredelayQuantisedAndKeptAcrossRates)
{
    probereverb_f r;
    r.setSampleRate (44100.0f);
    r.setPredelayMs (8.0f);
    // 8 ms at 44100 Hz is 352.8 samples, cut to 352. The getter then reports the time of those
    // whole samples, 352 / 44.1 = 7.98186 ms, and not the 8 ms asked for.
    EXPECT_EQ (r.getPredelaySamples(), 352);
    EXPECT_NEAR (r.getPredelayMs(), 7.98186f, 1.0e-5f);
    EXPECT_EQ (r.wetDelayL.size, 352);
    EXPECT_EQ (r.wetDelayR.size, 352);
    EXPECT_EQ (r.dryDelayL.size, 0);

    r.setSampleRate (48000.0f);
    // The quantised time is what carries over: 7.98186 ms * 48 = 383.13, cut to 383. Starting
    // again from the requested 8 ms would have given 384.
    EXPECT_EQ (r.getPredelaySamples(), 383);
    EXPECT_EQ (r.wetDelayL.size, 383);

    // The size factor stretches the room, not the predelay.
    r.setSizeFactor (2.0f);
    EXPECT_EQ (r.getPredelaySamples(), 383);

    r.setPredelayMs (0.0f);
    EXPECT_EQ (r.getPredelaySamples(), 0);
    EXPECT_EQ (r.wetDelayL.size, 0);
    EXPECT_EQ (r.wetDelayR.size, 0);
    EXPECT_EQ (impulseResponse (r, 2)[0], 2.0f); // dry and wet both undelayed
}

// A change of sign sends the other pair back to pass-through, so only one of
// dry and wet is ever delayed.
TEST (ReverbBase, PredelaySignChanges)
{
    // The settings are applied in sequence to one object. The lengths and impulse positions
    // describe the state after the last of them.
    struct Row
    {
        std::string name;
        std::vector<int> settings;
        int dryLength, wetLength, dryAt, wetAt;
    };
    const std::vector<Row> rows = {
        { "negative", { -100 }, 100, 0, 100, 0 },
        { "positive", { 50 }, 0, 50, 0, 50 },
        { "positive after negative", { -100, 50 }, 0, 50, 0, 50 },
        { "negative after positive", { 50, -30 }, 30, 0, 30, 0 },
        { "zero after negative", { -100, 0 }, 0, 0, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        probereverb_f r;
        // Different gains for dry and wet tell the two impulses apart in the output.
        r.setDry (1.0f);
        r.setWet (0.5f);
        for (const int n : row.settings)
            r.setPredelaySamples (n);

        EXPECT_EQ (r.getPredelaySamples(), row.settings.back());
        EXPECT_EQ (r.dryDelayL.size, row.dryLength);
        EXPECT_EQ (r.dryDelayR.size, row.dryLength);
        EXPECT_EQ (r.wetDelayL.size, row.wetLength);
        EXPECT_EQ (r.wetDelayR.size, row.wetLength);

        const auto out = impulseResponse (r, 200);
        std::vector<float> expected (out.size(), 0.0f);
        // Adding instead of assigning matters when both paths land on the same sample: with zero
        // predelay, sample 0 must hold 1 + 0.5 = 1.5.
        expected[static_cast<size_t> (row.dryAt)] += 1.0f;
        expected[static_cast<size_t> (row.wetAt)] += 0.5f;
        EXPECT_EQ (out, expected);
    }
}

TEST (ReverbBase, NegativePredelayMs)
{
    probereverb_f r;
    r.setPredelayMs (-2.0f);
    // -2 ms at the default 48000 Hz is -96 samples. The sign selects the dry pair, whose length is
    // the magnitude.
    EXPECT_EQ (r.getPredelaySamples(), -96);
    EXPECT_FLOAT_EQ (r.getPredelayMs(), -2.0f);
    EXPECT_EQ (r.dryDelayL.size, 96);
    EXPECT_EQ (r.wetDelayL.size, 0);
}

TEST (ReverbBase, ClearSilencesDelaysAndKeepsSettings)
{
    probereverb_f r;
    r.setPredelaySamples (4);
    const float ones[] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float outL[4], outR[4];
    // Four samples fill the four-sample wet line exactly, so without the clear the next four
    // outputs would be these ones.
    r.process (ones, ones, outL, outR, 4);

    r.clear();
    const float zeros[] = { 0.0f, 0.0f, 0.0f, 0.0f };
    r.process (zeros, zeros, outL, outR, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (outL[i], 0.0f) << i;
        EXPECT_EQ (outR[i], 0.0f) << i;
    }
    EXPECT_EQ (r.getPredelaySamples(), 4);
    EXPECT_EQ (r.wetDelayL.size, 4);
}

TEST (ReverbBase, LengthHelpers)
{
    struct Row
    {
        std::string name;
        float length, factor;
        bool prime;
        int plain, primed;
    };
    // The product is truncated and then held at 1 or more: 0.2 * 3 = 0.6 becomes 1. The prime form
    // moves up to the next prime, 150 to 151, but leaves a length of 1 alone.
    const std::vector<Row> rows = {
        { "0.2 x 3 rounds up to one sample", 0.2f, 3.0f, true, 1, 1 },
        { "truncates", 10.9f, 1.0f, true, 10, 11 },
        { "100 prime", 100.0f, 1.0f, true, 100, 101 },
        { "100 plain", 100.0f, 1.0f, false, 100, 100 },
        { "scaled", 100.0f, 1.5f, true, 150, 151 },
        { "negative", -5.0f, 1.0f, true, 1, 1 },
        { "zero factor", 50.0f, 0.0f, true, 1, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        probereverb_f r;
        r.setPrimeLengths (row.prime);
        EXPECT_EQ (r.scaledLength (row.length, row.factor), row.plain);
        EXPECT_EQ (r.scaledLengthPrime (row.length, row.factor), row.primed);
        // Only whole lengths can also be tried through the integer overloads, which must agree
        // with the float ones. The rows 0.2 and 10.9 are skipped here.
        if (row.length == std::floor (row.length))
        {
            const int whole = static_cast<int> (row.length);
            EXPECT_EQ (r.scaledLength (whole, row.factor), row.plain);
            EXPECT_EQ (r.scaledLengthPrime (whole, row.factor), row.primed);
        }
    }
}

TEST (ReverbBase, ClampFrequency)
{
    probereverb_f r;
    r.setSampleRate (44100.0f);
    // The upper limit is half the working rate, 44100 / 2 = 22050, and the lower limit is 0. NaN
    // has to end at 0 too, since it would otherwise pass through ordinary comparisons.
    EXPECT_EQ (r.clampFrequency (30000.0f), 22050.0f);
    EXPECT_EQ (r.clampFrequency (-5.0f), 0.0f);
    EXPECT_EQ (r.clampFrequency (1000.0f), 1000.0f);
    EXPECT_EQ (r.clampFrequency (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (ReverbBase, HelpersCallThroughTheVirtualTable)
{
    overriddenreverb_f r;
    EXPECT_EQ (r.clampFrequency (30000.0f), 500.0f);
    // 10 * 1 + 4 = 14 shows that the integer overload ends in the float override. With primes on,
    // 14 moves up to 17, whereas 10 without the override would have given 11.
    EXPECT_EQ (r.scaledLength (10, 1.0f), 14);
    r.setPrimeLengths (false);
    EXPECT_EQ (r.scaledLengthPrime (10.0f, 1.0f), 14);
    EXPECT_EQ (r.scaledLengthPrime (10, 1.0f), 14);
    r.setPrimeLengths (true);
    EXPECT_EQ (r.scaledLengthPrime (10, 1.0f), 17);

    reverbbase_f& base = r;
    base.setSizeFactor (2.0f);
    // One rebuild in total: the size change made through a base reference reached the probe's
    // override, and switching prime lengths on and off did not cause any.
    EXPECT_EQ (r.rebuilds, 1);
}

TEST (ReverbBase, PrintConfig)
{
    probereverb_f r;
    r.setSampleRate (44100.0f);
    r.setWet (0.5f);
    r.setDry (0.25f);
    r.setWidth (-1.0f);
    // The capture has to start before the print, and fetching the text also ends it. The values
    // chosen are exact in binary, so the six printed decimals are exact as well.
    testing::internal::CaptureStderr();
    r.printConfig();
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "*** reverb config ***\n"
               "Fs = 44100.000000[Hz]\n"
               "Wet 0.500000 Dry 0.250000 Width -1.000000\n");
}
