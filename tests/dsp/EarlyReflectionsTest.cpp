/*
 * Checks the early reflections generator, in which each input feeds a line read by many taps, and
 * the tap sum reaches its own output directly and the opposite one through a cross delay and
 * all-pass. The helpers set up a plain configuration, make the filters transparent so that
 * impulses show the bare taps, and offer a per-sample reference to compare with the blocked
 * processing. Further tests cover sizing, rebuilds, clearing, NaN input, extreme settings and heap
 * use. The order of setters matters, since a new sample rate brings back the built-in taps, the
 * default cross delay and designed filters.
 */
#include "FloatBits.h"
#include "HeapCounter.h"

#include "dsp/earlyreflections_f.h"
#include "dsp/tankreverb_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using velmora::dsp::biquadfilter_f;
using velmora::dsp::earlyreflections_f;
using velmora::dsp::onepole_f;

namespace
{
// Holds the input and output of one run, all four arrays of equal length and zero at the start.
// The constructor sizes the others from inL, which works because inL is declared first and so
// initialised first.
struct StereoRun
{
    std::vector<float> inL, inR, outL, outR;

    explicit StereoRun (int length)
        : inL (static_cast<size_t> (length), 0.0f)
        , inR (inL.size(), 0.0f)
        , outL (inL.size(), 0.0f)
        , outR (inL.size(), 0.0f)
    {
    }

    int length() const { return static_cast<int> (inL.size()); }

    // Separate input and output arrays, in slices of the given length.
    void run (earlyreflections_f& er, int slice)
    {
        // The generator keeps its state from slice to slice, so the slice length must not change
        // the result. The last slice may be shorter: 4096 samples in slices of 100 end with one of
        // 96. The slice must be positive, or the loop would not advance.
        for (int start = 0; start < length(); start += slice)
        {
            const int n = std::min (slice, length() - start);
            const auto at = static_cast<size_t> (start);
            er.process (&inL[at], &inR[at], &outL[at], &outR[at], n);
        }
    }
};

// Wet only, full width, at 48 kHz: the engine's configuration.
earlyreflections_f& configureWetOnly (earlyreflections_f& er)
{
    er.setSampleRate (48000.0f);
    er.setDry (0.0f);
    er.setWet (1.0f);
    er.setWidth (1.0f);
    return er;
}

// Identity coefficients, so an impulse shows the raw tap pattern.
void makeFiltersTransparent (earlyreflections_f& er)
{
    // Call this after the sample rate is set, because a rate change designs the filters again and
    // would undo it. With b0 at one and the rest at zero a biquad returns its input; in the
    // one-pole it is b1 that weighs the current input.
    for (biquadfilter_f* b : { &er.crossAllpassRL, &er.outAllpassL, &er.crossAllpassLR, &er.outAllpassR })
    {
        b->a1 = b->a2 = b->b1 = b->b2 = 0.0f;
        b->b0 = 1.0f;
    }
    for (onepole_f* p : { &er.lowpassL, &er.lowpassR, &er.highpassL, &er.highpassR })
    {
        p->b1 = 1.0f;
        p->b2 = p->a2 = 0.0f;
    }
}

bool allZero (const float* data, int count)
{
    for (int i = 0; i < count; ++i)
        if (data[i] != 0.0f)
            return false;
    return true;
}

// A tap line restarted lazily holds no sample written since the restart; its
// old memory is zeroed before any tap reads it.
bool tapLineSilent (const velmora::dsp::tapdelay_f& line) { return line.written == 0 || allZero (line.buffer, line.size); }

// Every line, cross delay and all-pass state of the generator is silent.
void expectMemorySilent (const earlyreflections_f& er)
{
    EXPECT_TRUE (tapLineSilent (er.lineL));
    EXPECT_TRUE (tapLineSilent (er.lineR));
    // The cross delays are searched over their whole capacity and not just their size, since a
    // later change of length could bring the rest of the ring into use. The one-pole states are
    // not looked at, as clear leaves them standing.
    EXPECT_TRUE (allZero (er.crossDelayLR.buffer, er.crossDelayLR.capacity));
    EXPECT_TRUE (allZero (er.crossDelayRL.buffer, er.crossDelayRL.capacity));
    for (const biquadfilter_f* b : { &er.crossAllpassRL, &er.outAllpassL, &er.crossAllpassLR, &er.outAllpassR })
    {
        EXPECT_EQ (b->x1, 0.0f);
        EXPECT_EQ (b->x2, 0.0f);
        EXPECT_EQ (b->y1, 0.0f);
        EXPECT_EQ (b->y2, 0.0f);
    }
}

// The per-sample order the generator must reproduce, written step by step on a
// second instance through its open fields.
void referenceProcess (earlyreflections_f& r, const float* inL, const float* inR, float* outL, float* outR, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The lines take in the new sample before the taps read, so a tap with delay zero returns
        // the current input.
        const float xL = inL[i];
        const float xR = inR[i];
        outL[i] = r.dryDelayL.process (xL) * r.dry;
        outR[i] = r.dryDelayR.process (xR) * r.dry;
        r.lineL.process (xL);
        r.lineR.process (xR);

        float sL = 0.0f;
        float sR = 0.0f;
        // Float addition depends on its order, so the taps are added strictly by index, starting
        // from zero. Any other order could change the last bits and break the exact comparison.
        for (int k = 0; k < r.tapCount; ++k)
            sL += r.lineL.tap (static_cast<int> (r.tapDelayL[k])) * r.tapGainL[k];
        for (int k = 0; k < r.tapCount; ++k)
            sR += r.lineR.tap (static_cast<int> (r.tapDelayR[k])) * r.tapGainR[k];
        sL = r.wetDelayL.process (sL);
        sR = r.wetDelayR.process (sR);

        // The cross path carries the reflections of the other side plus its raw input. The raw
        // part is added after the wet delay, so a predelay holds back the reflections but not this
        // part.
        const float c = r.crossDelayRL.process (sR + xR);
        const float a = r.crossAllpassRL.process (c);
        const float u = r.outAllpassL.process (sL * r.wetSame + a * r.wetCross);
        const float v = r.highpassL.process (u);
        const float w = r.lowpassL.process (v);
        outL[i] = outL[i] + w;

        const float c2 = r.crossDelayLR.process (sL + xL);
        const float a2 = r.crossAllpassLR.process (c2);
        const float u2 = r.outAllpassR.process (a2 * r.wetCross + sR * r.wetSame);
        const float v2 = r.highpassR.process (u2);
        const float w2 = r.lowpassR.process (v2);
        outR[i] = outR[i] + w2;
    }
}

// The 18 reflections of set 0 at 48 kHz: positions trunc(48000 D) on the left
// and trunc(48000 (offset + D)) on the right, with their gains.
struct TapRow
{
    int leftAt;
    float leftGain;
    int rightAt;
    float rightGain;
};

// The first tap sits at 206 on the left and 254 on the right, 48 samples or 1 ms later. The right
// gains stay written as offset plus left gain, so that they are rounded in float just like a sum
// formed at run time. The positions do not rise steadily: on the right, 1392 comes before 1382.
const TapRow set0At48k[] = {
    { 206, 0.841f, 254, 0.001f + 0.841f },
    { 1032, 0.504f, 1080, 0.002f + 0.504f },
    { 1080, 0.491f, 1128, -0.002f + 0.491f },
    { 1286, 0.379f, 1334, 0.003f + 0.379f },
    { 1296, 0.38f, 1392, -0.08f + 0.38f },
    { 1430, 0.346f, 1382, 0.0f + 0.346f },
    { 2198, 0.289f, 2246, 0.001f + 0.289f },
    { 2328, 0.272f, 2280, -0.001f + 0.272f },
    { 2745, 0.192f, 2793, 0.001f + 0.192f },
    { 2817, 0.193f, 2769, -0.001f + 0.193f },
    { 2856, 0.217f, 2760, 0.0f + 0.217f },
    { 2937, 0.181f, 2985, 0.014f + 0.181f },
    { 3393, 0.18f, 3345, 0.012f + 0.18f },
    { 3398, 0.181f, 3446, -0.015f + 0.181f },
    { 3484, 0.176f, 3532, 0.01f + 0.176f },
    { 3556, 0.142f, 3604, -0.011f + 0.142f },
    { 3614, 0.167f, 3662, 0.001f + 0.167f },
    { 3825, 0.134f, 3921, -0.001f + 0.134f },
};
}

TEST (EarlyReflections, ConstructedState)
{
    earlyreflections_f er;
    EXPECT_EQ (er.getDry(), 0.8f);
    // 20 log10 (0.8) is about -1.9382 dB, and a wet level of 0.5 gives about -6.0206 dB.
    EXPECT_NEAR (er.getDryDb(), -1.9382f, 1.0e-4f);
    EXPECT_EQ (er.getWet(), 0.5f);
    EXPECT_NEAR (er.getWetDb(), -6.0206f, 1.0e-4f);
    EXPECT_EQ (er.getWidth(), 0.2f);
    // The two wet gains add up to the wet level, 0.3 + 0.2 = 0.5, and differ by wet times width,
    // 0.5 x 0.2 = 0.1.
    EXPECT_FLOAT_EQ (er.wetSame, 0.3f);
    EXPECT_FLOAT_EQ (er.wetCross, 0.2f);
    EXPECT_EQ (er.crossDelaySamples, 14);
    EXPECT_EQ (er.crossDelayLR.size, 14);
    EXPECT_EQ (er.crossDelayRL.size, 14);
    EXPECT_EQ (er.tapSet, 0);
    EXPECT_EQ (er.tapCount, 18);
    EXPECT_EQ (er.lineL.size, 3835);
    EXPECT_EQ (er.lineR.size, 3931);
    EXPECT_EQ (er.lowpassHz, 20000.0f);
    EXPECT_EQ (er.highpassHz, 4.0f);
    EXPECT_EQ (er.crossAllpassHz, 750.0f);
    EXPECT_EQ (er.crossAllpassBw, 4.0f);
    EXPECT_EQ (er.outAllpassHz, 150.0f);
    EXPECT_EQ (er.outAllpassBw, 4.0f);
    EXPECT_EQ (er.getPredelaySamples(), 0);
}

TEST (EarlyReflections, LeftImpulseLeavesRightSilentAtFullWidth)
{
    earlyreflections_f er;
    configureWetOnly (er);
    StereoRun run (4096);
    run.inL[0] = 1.0f;
    run.run (er, 512);

    // At width one the cross gain is zero, so nothing from the left may reach the right, not even
    // through the cross delay.
    EXPECT_TRUE (allZero (run.outR.data(), run.length()));
    EXPECT_TRUE (allZero (run.outL.data(), 206));
    // The filters are the designed ones here, so only the arrival time of the first tap is known
    // in advance, not its exact level.
    EXPECT_NE (run.outL[206], 0.0f);
}

// Unit impulses on both inputs through set tapSet with transparent filters:
// each output is exactly the taps' gains at their positions and zero elsewhere.
template <typename Taps>
void expectImpulseShowsTaps (int tapSet, const Taps& taps)
{
    earlyreflections_f er;
    configureWetOnly (er);
    // The set is loaded before the filters are made transparent, so whatever loading does to them
    // cannot disturb the exact comparison.
    er.loadTapSet (tapSet);
    makeFiltersTransparent (er);
    StereoRun run (4096);
    run.inL[0] = 1.0f;
    run.inR[0] = 1.0f;
    run.run (er, 100);

    std::vector<float> expectedL (run.outL.size(), 0.0f), expectedR (run.outR.size(), 0.0f);
    for (const auto& row : taps)
    {
        // Plain assignment is enough because no two taps of a set share a position on the same
        // side. Taps that did would add up in the output and would need += here.
        expectedL[static_cast<size_t> (row.leftAt)] = row.leftGain;
        expectedR[static_cast<size_t> (row.rightAt)] = row.rightGain;
    }
    for (int i = 0; i < run.length(); ++i)
    {
        const auto at = static_cast<size_t> (i);
        EXPECT_EQ (run.outL[at], expectedL[at]) << "left sample " << i;
        EXPECT_EQ (run.outR[at], expectedR[at]) << "right sample " << i;
    }
}

TEST (EarlyReflections, ImpulseShowsEveryTapOfSet0)
{
    expectImpulseShowsTaps (0, set0At48k);
}

// Sets 1 and 2 tap by tap, as for set 0 above.
TEST (EarlyReflections, ImpulseShowsEveryTapOfSets1And2)
{
    struct SetRow
    {
        std::string name;
        int tapSet;
        std::vector<TapRow> taps;
    };
    const std::vector<SetRow> sets = {
        { "set 1",
          1,
          {
              { 955, 1.02f, 1003, 0.001f + 1.02f },
              { 1699, 0.818f, 1747, 0.002f + 0.818f },
              { 1867, 0.635f, 1915, -0.002f + 0.635f },
              { 1987, 0.719f, 2035, 0.003f + 0.719f },
              { 3355, 0.267f, 3403, -0.08f + 0.267f },
              { 3820, 0.242f, 3868, 0.001f + 0.242f },
          } },
        { "set 2",
          2,
          {
              { 431, 1.35f, 696, 0.01f + 1.35f },
              { 566, -1.15f, 470, -0.01f + -1.15f },
              { 1022, -1.14f, 974, 0.14f + -1.14f },
              { 984, 1.15f, 1104, -0.01f + 1.15f },
          } },
    };
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        expectImpulseShowsTaps (set.tapSet, set.taps);
    }
}

TEST (EarlyReflections, PositivePredelayDelaysReflectionsNotDry)
{
    earlyreflections_f er;
    configureWetOnly (er);
    makeFiltersTransparent (er);
    er.setDry (1.0f);
    er.setPredelaySamples (100);
    StereoRun run (400);
    run.inL[0] = 1.0f;
    run.run (er, 64);

    EXPECT_EQ (run.outL[0], 1.0f);
    // The first reflection moves from 206 to 306. Samples 1 to 305 must be silent, while the dry
    // impulse stays at sample 0.
    EXPECT_TRUE (allZero (&run.outL[1], 305));
    EXPECT_EQ (run.outL[306], 0.841f);
}

TEST (EarlyReflections, SizeFactorScalesEveryTapAndClears)
{
    earlyreflections_f er;
    configureWetOnly (er);
    // Copied now, because the size change rewrites the tap delays in place.
    std::vector<float> delaysL (er.tapDelayL.get(), er.tapDelayL.get() + er.tapCount);
    std::vector<float> delaysR (er.tapDelayR.get(), er.tapDelayR.get() + er.tapCount);

    StereoRun noise (2000);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < noise.length(); ++i)
    {
        noise.inL[static_cast<size_t> (i)] = dist (rng);
        noise.inR[static_cast<size_t> (i)] = dist (rng);
    }
    // Fills the lines with noise first; without it the silence expected after the size change
    // would prove nothing.
    noise.run (er, 512);

    er.setSizeFactor (2.0f);
    ASSERT_EQ (er.tapCount, 18);
    for (int k = 0; k < er.tapCount; ++k)
    {
        // Doubling is exact in binary floating point, so the delays can be compared without a
        // tolerance.
        EXPECT_EQ (er.tapDelayL[k], 2.0f * delaysL[static_cast<size_t> (k)]) << "tap " << k;
        EXPECT_EQ (er.tapDelayR[k], 2.0f * delaysR[static_cast<size_t> (k)]) << "tap " << k;
    }
    EXPECT_EQ (static_cast<int> (er.tapDelayL[0]), 412);
    // In set 0 the last left tap is the longest, and the line is 10 samples longer than its
    // truncated delay.
    EXPECT_EQ (er.lineL.size, static_cast<int> (er.tapDelayL[17]) + 10);
    expectMemorySilent (er);
}

TEST (EarlyReflections, TapSetSelectionAndLineSizing)
{
    struct Row
    {
        std::string name;
        // The line sizes are the longest tap of that side plus 10. For set 2 at 48 kHz the left
        // taps are 431, 566, 1022 and 984, so the size is 1022 + 10 = 1032; taking the last tap
        // instead would give a line that is too short.
        int requested, stored, count, lineL, lineR, firstL;
        float rate;
    };
    const std::vector<Row> rows = {
        { "set 0", 0, 0, 18, 3835, 3931, 206, 48000.0f },
        { "set 1", 1, 1, 6, 3830, 3878, 955, 48000.0f },
        // The longest left tap is not the last one.
        { "set 2", 2, 2, 4, 1032, 1114, 431, 48000.0f },
        { "7 falls back to set 0", 7, 0, 18, 3835, 3931, 206, 48000.0f },
        { "-1 falls back to set 0", -1, 0, 18, 3835, 3931, 206, 48000.0f },
        { "set 0 at 44.1 kHz", 0, 0, 18, 3524, 3612, 189, 44100.0f },
        { "set 2 at 44.1 kHz", 2, 2, 4, 949, 1024, 396, 44100.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        earlyreflections_f er;
        er.setSampleRate (row.rate);
        // Starting from set 1 makes the fallback rows meaningful: an invalid number has to select
        // set 0, and simply ignoring the request would leave set 1 in place.
        er.loadTapSet (1);
        er.loadTapSet (row.requested);
        EXPECT_EQ (er.tapSet, row.stored);
        EXPECT_EQ (er.tapCount, row.count);
        EXPECT_EQ (er.lineL.size, row.lineL);
        EXPECT_EQ (er.lineR.size, row.lineR);
        EXPECT_EQ (static_cast<int> (er.tapDelayL[0]), row.firstL);
    }
}

TEST (EarlyReflections, LoadTapSetSilencesTheGenerator)
{
    earlyreflections_f er;
    StereoRun run (3000);
    run.inL.assign (run.inL.size(), 0.5f);
    run.inR.assign (run.inR.size(), -0.5f);
    run.run (er, 512);

    er.loadTapSet (2);
    expectMemorySilent (er);
}

TEST (EarlyReflections, CustomTaps)
{
    earlyreflections_f er;
    configureWetOnly (er);
    er.loadTapSet (1);
    makeFiltersTransparent (er);

    // Delays and their offsets are in seconds. At 48 kHz the first tap lands at 48 on the left and
    // at (0.001 + 0.0005) x 48000 = 72 on the right. The third is -0.5 on the left, and its offset
    // brings it to exactly 0 on the right.
    const float delays[] = { 0.001f, 0.002f, -0.5f };
    const float gains[] = { 0.5f, -0.25f, 0.125f };
    const float delayOffsets[] = { 0.0005f, 0.0f, 0.5f };
    const float gainOffsets[] = { 0.25f, 0.0f, 0.0f };
    er.loadCustomTaps (delays, gains, delayOffsets, gainOffsets, 3);

    // The set number is kept although the taps are replaced; the rebuild at the end of this test
    // uses it to find its way back.
    EXPECT_EQ (er.tapSet, 1);
    EXPECT_EQ (er.tapCount, 3);
    EXPECT_EQ (static_cast<int> (er.tapDelayL[0]), 48);
    EXPECT_EQ (static_cast<int> (er.tapDelayR[0]), 72);
    // A negative delay would read outside the line; it reads the newest sample.
    EXPECT_EQ (er.tapDelayL[2], 0.0f);
    EXPECT_EQ (er.lineL.size, 96 + 10);
    EXPECT_EQ (er.lineR.size, 96 + 10);

    StereoRun run (200);
    run.inL[0] = 1.0f;
    run.inR[0] = 1.0f;
    run.run (er, 7);
    // The third tap reads the sample just written, so its gain of 0.125 appears with no delay at
    // all.
    EXPECT_EQ (run.outL[0], 0.125f);
    EXPECT_EQ (run.outL[48], 0.5f);
    EXPECT_EQ (run.outL[96], -0.25f);
    EXPECT_EQ (run.outR[72], 0.75f);
    EXPECT_EQ (run.outR[96], -0.25f);

    // Ignored without taps.
    er.loadCustomTaps (delays, gains, delayOffsets, gainOffsets, 0);
    EXPECT_EQ (er.tapCount, 3);

    // A rebuild returns to the built-in set.
    er.setSampleRate (48000.0f);
    // The rate has not changed, yet setting it again rebuilds the taps: the three custom ones give
    // way to the six of set 1, the first at 955.
    EXPECT_EQ (er.tapCount, 6);
    EXPECT_EQ (static_cast<int> (er.tapDelayL[0]), 955);
}

TEST (EarlyReflections, CrossDelayReturnsToDefaultOnRebuild)
{
    earlyreflections_f er;
    er.setSampleRate (48000.0f);
    er.setCrossDelayMs (1.0f);
    EXPECT_EQ (er.crossDelaySamples, 48);
    EXPECT_EQ (er.crossDelayLR.size, 48);
    EXPECT_EQ (er.crossDelayRL.size, 48);

    // Setting the same rate again still counts as a rebuild, so the 48 samples chosen above are
    // lost and the default returns.
    er.setSampleRate (48000.0f);
    EXPECT_EQ (er.crossDelaySamples, 14);
    EXPECT_EQ (er.crossDelayLR.size, 14);
    EXPECT_EQ (er.crossDelayRL.size, 14);

    er.setSampleRate (44100.0f);
    EXPECT_EQ (er.crossDelayLR.size, 13);

    // Below one sample the delays keep their length.
    er.setCrossDelayMs (0.01f);
    EXPECT_EQ (er.crossDelayLR.size, 13);
    EXPECT_EQ (er.crossDelayRL.size, 13);
}

TEST (EarlyReflections, OutputFiltersClampAndFollowTheRate)
{
    struct Row
    {
        std::string name;
        float requested, stored;
    };
    const std::vector<Row> rows = {
        { "above half the rate", 30000.0f, 22050.0f },
        { "negative", -5.0f, 0.0f },
        { "in range", 16000.0f, 16000.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        earlyreflections_f er;
        er.setSampleRate (44100.0f);
        // Both filters get the same request, as both cutoffs are held between zero and half the
        // rate, here 22050 Hz.
        er.setOutputLowpass (row.requested);
        er.setOutputHighpass (row.requested);
        EXPECT_EQ (er.lowpassHz, row.stored);
        EXPECT_EQ (er.highpassHz, row.stored);
    }

    earlyreflections_f er;
    // Everything is set at 44.1 kHz and only then does the rate change, so matching coefficients
    // show that the cutoffs and bandwidths were kept and designed again for 48 kHz.
    er.setSampleRate (44100.0f);
    er.setOutputLowpass (16000.0f);
    er.setOutputHighpass (30.0f);
    er.setCrossAllpass (900.0f, 2.0f);
    er.setOutputAllpass (200.0f, 3.0f);
    er.setSampleRate (48000.0f);

    onepole_f lowpass, highpass;
    lowpass.setLowpass (16000.0f, 48000.0f);
    highpass.setHighpass (30.0f, 48000.0f);
    biquadfilter_f crossAllpass, outAllpass;
    crossAllpass.setAllpass (900.0f, 2.0f, 48000.0f);
    outAllpass.setAllpass (200.0f, 3.0f, 48000.0f);

    for (const onepole_f* p : { &er.lowpassL, &er.lowpassR })
    {
        EXPECT_EQ (p->b1, lowpass.b1);
        EXPECT_EQ (p->b2, lowpass.b2);
        EXPECT_EQ (p->a2, lowpass.a2);
    }
    for (const onepole_f* p : { &er.highpassL, &er.highpassR })
    {
        EXPECT_EQ (p->b1, highpass.b1);
        EXPECT_EQ (p->b2, highpass.b2);
        EXPECT_EQ (p->a2, highpass.a2);
    }
    for (const biquadfilter_f* b : { &er.crossAllpassRL, &er.crossAllpassLR })
    {
        // Three coefficients are enough for an all-pass, whose b1 equals a1 and whose a2 equals
        // b0.
        EXPECT_EQ (b->b0, crossAllpass.b0);
        EXPECT_EQ (b->a1, crossAllpass.a1);
        EXPECT_EQ (b->b2, crossAllpass.b2);
    }
    for (const biquadfilter_f* b : { &er.outAllpassL, &er.outAllpassR })
    {
        EXPECT_EQ (b->b0, outAllpass.b0);
        EXPECT_EQ (b->a1, outAllpass.a1);
        EXPECT_EQ (b->b2, outAllpass.b2);
    }
}

TEST (EarlyReflections, Width02SplitsBetweenOwnAndCrossPaths)
{
    earlyreflections_f er; // constructed: wet 0.5, width 0.2
    er.setSampleRate (48000.0f);
    er.setDry (0.0f);
    makeFiltersTransparent (er);
    EXPECT_FLOAT_EQ (er.wetSame, 0.3f);
    EXPECT_FLOAT_EQ (er.wetCross, 0.2f);

    StereoRun run (300);
    run.inL[0] = 1.0f;
    run.run (er, 512);

    // The raw left input reaches the right output through the 14-sample cross
    // delay; the first reflection reaches both outputs.
    EXPECT_EQ (run.outR[14], er.wetCross);
    EXPECT_EQ (run.outL[206], 0.841f * er.wetSame);
    // The first reflection crosses over 14 samples after it appears on its own side, at 220, with
    // a level of about 0.841 x 0.2 = 0.168 against 0.252 on the left.
    EXPECT_EQ (run.outR[206 + 14], 0.841f * er.wetCross);
    // The right input is silent, so nothing crosses to the left, and the left input does not pass
    // through its own cross delay to its own output.
    EXPECT_EQ (run.outL[14], 0.0f);
}

TEST (EarlyReflections, ClearKeepsOnlyTheOnePoleStates)
{
    earlyreflections_f er;
    er.setSampleRate (48000.0f);
    // 5000 samples are more than either line holds (3835 and 3931), so the lines are full when
    // they are cleared.
    StereoRun run (5000);
    run.inL.assign (run.inL.size(), 1.0f);
    run.inR.assign (run.inR.size(), 1.0f);
    run.run (er, 512);
    const float highpassState = er.highpassL.state;
    // If this state were zero, the check after the clear could not tell a kept state from a
    // cleared one.
    ASSERT_NE (highpassState, 0.0f);

    er.clear();
    expectMemorySilent (er);
    EXPECT_EQ (er.highpassL.state, highpassState);
}

// A NaN reaches the output only through the dry path; the filters drop it from
// every reflection and cross path.
TEST (EarlyReflections, NanInputStaysOutOfTheWetPath)
{
    earlyreflections_f er;
    configureWetOnly (er);
    er.setDry (1.0f);
    // Opens the cross path, so that the right output is tested with the NaN travelling towards it.
    er.setWidth (0.2f);
    // The run outlasts the longest tap, so every tap reads the NaN once. The input is otherwise
    // silent, hence the outputs must be exactly zero apart from the one dry sample.
    StereoRun run (5000);
    run.inL[0] = std::numeric_limits<float>::quiet_NaN();
    run.run (er, 512);

    EXPECT_TRUE (std::isnan (run.outL[0]));
    EXPECT_TRUE (allZero (&run.outL[1], run.length() - 1));
    EXPECT_TRUE (allZero (run.outR.data(), run.length()));
}

// The engine's extremes: room sizes 0.4 to 3.6, 8 to 192 kHz, predelay up to
// 200 ms, damping at or above half the rate. Every read must stay inside the
// lines (the sanitizer run checks) and the output must stay finite and bounded.
TEST (EarlyReflections, ExtremeSettingsStayInsideTheLines)
{
    struct Row
    {
        std::string name;
        float rate, size;
        int tapSet;
        float predelayMs;
    };
    const std::vector<Row> rows = {
        { "8 kHz, smallest room, set 2", 8000.0f, 0.4f, 2, 0.0f },
        { "8 kHz, largest room, 200 ms", 8000.0f, 3.6f, 0, 200.0f },
        { "32 kHz, damping at half the rate", 32000.0f, 1.0f, 1, 8.0f },
        { "192 kHz, smallest room, 200 ms", 192000.0f, 0.4f, 1, 200.0f },
        { "192 kHz, largest room, 200 ms", 192000.0f, 3.6f, 0, 200.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        earlyreflections_f er;
        er.setSampleRate (row.rate);
        er.setSizeFactor (row.size);
        er.loadTapSet (row.tapSet);
        er.setPredelayMs (row.predelayMs);
        er.setOutputLowpass (16000.0f);
        er.setWidth (0.5f);

        // The maximum is searched for, because in set 2 the longest left tap is not the last.
        const int longestL = static_cast<int> (*std::max_element (er.tapDelayL.get(), er.tapDelayL.get() + er.tapCount));
        EXPECT_EQ (er.lineL.size, longestL + 10);

        // 0.3 s is just longer than the longest line: about 3921 / 48000 x 3.6 = 0.294 s on the
        // right in the largest room. The reads therefore wrap even there.
        StereoRun run (static_cast<int> (row.rate * 0.3f));
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < run.length(); ++i)
        {
            run.inL[static_cast<size_t> (i)] = dist (rng);
            run.inR[static_cast<size_t> (i)] = dist (rng);
        }
        run.run (er, 509);
        for (int i = 0; i < run.length(); ++i)
        {
            const auto at = static_cast<size_t> (i);
            // The left gains of set 0 add up to about 5.3, which bounds its left tap sum for input
            // within one. The limit of 20 leaves room for the dry part, the cross path and the
            // filters, yet still catches a runaway.
            ASSERT_TRUE (std::isfinite (run.outL[at]) && std::abs (run.outL[at]) < 20.0f) << "left " << i;
            ASSERT_TRUE (std::isfinite (run.outR[at]) && std::abs (run.outR[at]) < 20.0f) << "right " << i;
        }
    }
}

TEST (EarlyReflections, ProcessAllocatesNothing)
{
    earlyreflections_f er;
    configureWetOnly (er);
    er.setPredelaySamples (40);
    StereoRun run (4096);
    run.inL.assign (run.inL.size(), 0.25f);
    // Read after the setup, since building the run and configuring the generator may allocate.
    // Only the process calls lie between the two readings.
    const auto before = velmora::test::heap::allocations();
    run.run (er, 512);
    // 4096 is 315 x 13 + 1, so this run also ends on a slice of a single sample.
    run.run (er, 13);
    EXPECT_EQ (velmora::test::heap::allocations(), before);
}

// Room-size changes up to the capacity limit re-length the lines and reload
// the taps without allocating; a larger factor grows the lines.
TEST (EarlyReflections, SizeChangesWithinTheCapacityAllocateNothing)
{
    earlyreflections_f er;
    configureWetOnly (er);
    er.setCapacityLimits (3.6f, 0.0f);
    er.setSampleRate (192000.0f);
    StereoRun run (256);
    run.inL.assign (run.inL.size(), 0.25f);
    const auto before = velmora::test::heap::allocations();
    // Shrinks to 0.4 and grows again up to the limit, since growing back must reuse the memory
    // reserved earlier.
    for (float factor : { 3.6f, 0.4f, 1.7f, 3.6f })
    {
        er.setSizeFactor (factor);
        run.run (er, 64);
    }
    EXPECT_EQ (velmora::test::heap::allocations(), before);
    // 4.0 lies beyond the limit of 3.6 and must allocate. It also shows that the counter does
    // notice allocations made by a size change.
    er.setSizeFactor (4.0f);
    EXPECT_GT (velmora::test::heap::allocations(), before);
}

TEST (EarlyReflections, ProcessWithoutSamplesWritesNothing)
{
    earlyreflections_f er;
    const float in[] = { 1.0f, 1.0f };
    // The value 7 marks the outputs, so any write, even of a zero, would be noticed for both the
    // empty and the negative count.
    float outL[] = { 7.0f, 7.0f };
    float outR[] = { 7.0f, 7.0f };
    er.process (in, in, outL, outR, 0);
    er.process (in, in, outL, outR, -3);
    EXPECT_EQ (outL[0], 7.0f);
    EXPECT_EQ (outR[1], 7.0f);
}

// The tap sums run a few samples at a time and tap by tap; every output sample
// must still match the plain per-sample order bit for bit.
TEST (EarlyReflections, BlockedTapSumsMatchPerSampleOrderExactly)
{
    struct Row
    {
        std::string name;
        float rate, size;
        int tapSet;
        float dry, wet, width;
        int predelay;
        // Slice lengths used in turn, starting over at the end of the list. The short and odd ones
        // put block boundaries at many different places within the lines.
        std::vector<int> slices;
    };
    const std::vector<Row> rows = {
        { "engine setting", 48000.0f, 1.2f, 0, 0.0f, 1.0f, 1.0f, 0, { 512 } },
        { "constructed gains, odd slices", 44100.0f, 1.0f, 0, 0.8f, 0.5f, 0.2f, 0, { 1, 7, 8, 9, 17, 300 } },
        { "set 1, positive predelay", 96000.0f, 0.7f, 1, 0.5f, 1.0f, 0.0f, 37, { 64, 3 } },
        { "set 2, negative predelay", 48000.0f, 2.3f, 2, 1.0f, 0.7f, -1.0f, -25, { 13, 8, 1 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        earlyreflections_f er, ref;
        // Both instances get the same calls in the same order, so a difference in the output can
        // come only from the way the samples are processed.
        for (earlyreflections_f* e : { &er, &ref })
        {
            e->setSampleRate (row.rate);
            e->setSizeFactor (row.size);
            e->loadTapSet (row.tapSet);
            e->setDry (row.dry);
            e->setWet (row.wet);
            e->setWidth (row.width);
            e->setPredelaySamples (row.predelay);
        }

        // Longer than every line, so reads wrap many times at every offset.
        StereoRun run (12000);
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < run.length(); ++i)
        {
            run.inL[static_cast<size_t> (i)] = dist (rng);
            run.inR[static_cast<size_t> (i)] = dist (rng);
        }
        std::vector<float> refL (run.inL.size()), refR (run.inL.size());
        referenceProcess (ref, run.inL.data(), run.inR.data(), refL.data(), refR.data(), run.length());

        size_t sliceIndex = 0;
        for (int start = 0; start < run.length();)
        {
            // The minimum cuts the last slice to what is left, so the run ends exactly at its
            // length whatever the list holds.
            const int n = std::min (row.slices[sliceIndex++ % row.slices.size()], run.length() - start);
            const auto at = static_cast<size_t> (start);
            er.process (&run.inL[at], &run.inR[at], &run.outL[at], &run.outR[at], n);
            start += n;
        }

        EXPECT_TRUE (velmora::test::bitIdentical (run.outL, refL)) << "left";
        EXPECT_TRUE (velmora::test::bitIdentical (run.outR, refR)) << "right";
        // Guards against two silent outputs passing as identical.
        EXPECT_NE (run.outL[run.inL.size() - 1], 0.0f);
    }
}

// The output damping and the late input low-pass at rates where their cutoff
// reaches half the rate: designed at 0.49 of the rate, so the pole stays well
// inside the unit circle (at Nyquist itself it sat a rounding away from -1 and
// what the filter held there took minutes to die). Where the cutoff lies below
// that, the design is the plain one, bit for bit; the cutoff kept for the next
// rate change is the requested one, clamped to Nyquist as before.
TEST (EarlyReflections, LowpassesAtHalfTheRateKeepTheirPoleInside)
{
    struct Row
    {
        float rate;
        float cutoff;
        // True where the cutoff, held to half the rate, lies above 0.49 of the rate. At 32 kHz
        // that point is 15680 Hz, so 16000 is capped and 15000 is not; at 44.1 kHz it is 21609 Hz,
        // above the 20000 asked for.
        bool capped;
    };
    const Row rows[] = {
        { 22050.0f, 16000.0f, true },
        { 32000.0f, 16000.0f, true },
        { 32000.0f, 15000.0f, false },
        { 40000.0f, 20000.0f, true },
        { 44100.0f, 20000.0f, false },
        { 48000.0f, 16000.0f, false },
        { 192000.0f, 20000.0f, false },
    };
    const auto sameBits = [] (float a, float b)
    { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (const auto& row : rows)
    {
        // The cutoff to be remembered is held to half the rate and not to 0.49 of it: 16000 Hz at
        // 22050 Hz is kept as 11025 Hz, although the filter is designed lower.
        const float kept = std::min (row.cutoff, row.rate * 0.5f);
        velmora::dsp::onepole_f plain;
        plain.setLowpass (kept, row.rate);

        earlyreflections_f early;
        early.setSampleRate (row.rate);
        early.setOutputLowpass (row.cutoff);
        velmora::dsp::tankreverb_f tank;
        tank.setSampleRate (row.rate);
        tank.setInputLowpass (row.cutoff);

        EXPECT_EQ (early.lowpassHz, kept) << row.rate;
        for (const velmora::dsp::onepole_f* f : { &early.lowpassL, &early.lowpassR, &tank.inputLowpassL, &tank.inputLowpassR })
        {
            if (row.capped)
                EXPECT_GT (f->a2, -0.95f) << row.rate << " Hz, " << row.cutoff << " Hz";
            else
                EXPECT_TRUE (sameBits (f->a2, plain.a2) && sameBits (f->b1, plain.b1) && sameBits (f->b2, plain.b2))
                    << row.rate << " Hz, " << row.cutoff << " Hz";
        }
    }
}
