/*
 * Checks the late reverberator from two sides: its internal state after the setters have run, and
 * the samples it produces. Most tests on sound build instances with the same default settings,
 * feed them seeded noise or an impulse, and compare two renders frame by frame for exact equality,
 * with an energy check so that two silent outputs can't pass as a match. The others read line
 * lengths, coefficients, positions and the low boost share directly from the object. Several tests
 * depend on call order, such as setting capacity limits before the sample rate, or reading the
 * allocation counter after construction.
 */
#include "GoldenRender.h"
#include "HeapCounter.h"
#include "LateReverbSetup.h"

#include "dsp/latereverb_f.h"
#include "dsp/tankreverb_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using velmora::dsp::latereverb_f;
using velmora::dsp::tankreverb_f;
using velmora::test::render;
using velmora::test::StereoOut;
using velmora::test::testNoise;

namespace
{
// The late reverberator as the engine runs it, at the default late settings.
std::unique_ptr<latereverb_f> makeLate (float rate, int type = 2)
{
    auto r = std::make_unique<latereverb_f>();
    velmora::test::prepareLate (*r, rate, type, { "default", 14000, 50, 25, 0.4f, 0.4f, 30 });
    return r;
}

// The position must lie below the length; it is not checked here.
std::vector<float> impulseAt (int length, int position)
{
    std::vector<float> v (static_cast<size_t> (length), 0.0f);
    v[static_cast<size_t> (position)] = 1.0f;
    return v;
}

// Counts frames, not channel samples: a frame that differs on both sides adds one. The comparison
// is exact, so a NaN counts as different even from another NaN, while +0 and -0 count as equal.
// The loop runs to the length of a, so b must be at least as long.
int countDifferences (const StereoOut& a, const StereoOut& b, size_t from = 0)
{
    int n = 0;
    for (size_t i = from; i < a.left.size(); ++i)
        n += (a.left[i] != b.left[i] || a.right[i] != b.right[i]) ? 1 : 0;
    return n;
}

// Sum of squares over both channels from the given frame on. The cast on the first factor makes
// each product double, so small tail values are not lost in float rounding.
double energy (const StereoOut& a, size_t from = 0)
{
    double e = 0.0;
    for (size_t i = from; i < a.left.size(); ++i)
        e += static_cast<double> (a.left[i]) * a.left[i] + static_cast<double> (a.right[i]) * a.right[i];
    return e;
}

// Expected lengths in samples at one sample rate. The input all-pass lengths leave out the
// modulation excursion, which has its own field.
struct AddedLengths
{
    const char* name;
    float rate;
    int inputL[10];
    int inputR[10];
    int excursion;
    int crossL[4];
    int crossR[4];
    int taps[latereverb_f::numExtraTaps];
};

// The all-pass lengths are primes in both rows, so the second row is not a plain rescaling of the
// first: 617 times 48000 / 34125 would round to 868, where 877 is expected. The extra taps do
// scale, with the fraction cut off: 359 becomes 504.97 and is expected as 504.
const AddedLengths addedLengthTable[] = {
    { "34125 Hz",
      34125.0f,
      { 617, 541, 439, 347, 223, 163, 149, 127, 109, 79 },
      { 607, 547, 419, 367, 239, 163, 149, 131, 113, 79 },
      11,
      { 431, 347, 269, 179 },
      { 449, 331, 251, 191 },
      { 110, 790, 2, 189, 121, 10, 480, 359, 103, 30, 26, 10, 780, 109, 1200, 1310, 780, 10, 310, 800 } },
    { "48000 Hz",
      48000.0f,
      { 877, 757, 613, 491, 307, 227, 211, 173, 157, 107 },
      { 853, 769, 587, 521, 331, 227, 197, 191, 157, 113 },
      17,
      { 607, 479, 373, 251 },
      { 631, 457, 347, 269 },
      { 154, 1111, 2, 265, 170, 14, 675, 504, 144, 42, 36, 14, 1097, 153, 1687, 1842, 1097, 14, 436, 1125 } },
};
} // namespace

TEST (LateReverb, AddedLengthsAtTheReferenceRateAndAt48kHz)
{
    for (const auto& e : addedLengthTable)
    {
        SCOPED_TRACE (e.name);
        latereverb_f late;
        late.setSampleRate (e.rate);
        for (int i = 0; i < latereverb_f::numInputAllpasses; ++i)
        {
            // The size of an input all-pass includes the room for its modulation, so the depth
            // comes off first. The first left one at 34125 Hz has a size of 628, which is 617 plus
            // 11.
            EXPECT_EQ (late.inputAllpassL[i].size - late.inputAllpassL[i].depth, e.inputL[i]) << "input L " << i;
            EXPECT_EQ (late.inputAllpassR[i].size - late.inputAllpassR[i].depth, e.inputR[i]) << "input R " << i;
            EXPECT_EQ (late.inputAllpassL[i].depth, e.excursion) << "input L " << i;
            EXPECT_EQ (late.inputAllpassR[i].depth, e.excursion) << "input R " << i;
        }
        for (int j = 0; j < latereverb_f::numCrossAllpasses; ++j)
        {
            // The cross all-passes are compared by their full size, with no excursion to take off.
            EXPECT_EQ (late.crossAllpassL[j].size, e.crossL[j]) << "cross L " << j;
            EXPECT_EQ (late.crossAllpassR[j].size, e.crossR[j]) << "cross R " << j;
        }
        for (int k = 0; k < latereverb_f::numExtraTaps; ++k)
            EXPECT_EQ (late.extraTaps[k], e.taps[k]) << "extra tap " << k;
    }
}

TEST (LateReverb, DiffusionCoefficients)
{
    // Nothing is set before the first two loops, so they see the constructor's defaults. Input
    // gains are stored negated, cross gains with their sign as given.
    latereverb_f late;
    for (const auto& a : late.inputAllpassL)
        EXPECT_EQ (a.gainBase, -0.78f);
    for (const auto& a : late.crossAllpassR)
        EXPECT_EQ (a.gain, 0.78f);

    // The engine's diffusion 50 %, then a rebuild that must keep it.
    late.setInputDiffusion (50.0f / 105.0f);
    late.setCrossDiffusion (50.0f / 105.0f);
    // Changing the rate rebuilds the all-passes. The loops below fail if the rebuild falls back to
    // the default 0.78 instead of the stored diffusion.
    late.setSampleRate (44100.0f);
    EXPECT_NEAR (late.getInputDiffusion(), 0.476f, 1e-3f);
    for (const auto* chain : { late.inputAllpassL, late.inputAllpassR })
        for (int i = 0; i < latereverb_f::numInputAllpasses; ++i)
        {
            // Both the base gain and the working gain must match after the rebuild, before any
            // sample has been processed.
            EXPECT_EQ (chain[i].gainBase, -late.getInputDiffusion());
            EXPECT_EQ (chain[i].gain, -late.getInputDiffusion());
        }
    for (const auto* chain : { late.crossAllpassL, late.crossAllpassR })
        for (int j = 0; j < latereverb_f::numCrossAllpasses; ++j)
            EXPECT_EQ (chain[j].gain, late.getCrossDiffusion());

    // Without a rebuild the setter must reach the existing stages too, here checked on the last of
    // the ten on the right.
    late.setInputDiffusion (0.5f);
    EXPECT_EQ (late.inputAllpassR[9].gainBase, -0.5f);
}

TEST (LateReverb, LoopAllpassesAreDesignedAtTheWorkingRate)
{
    // The expected coefficients come from a separate filter designed for the same rate, and the
    // comparison is exact.
    latereverb_f late;
    late.setSampleRate (44100.0f);
    late.setLoopAllpass (300.0f, 2.0f);
    velmora::dsp::biquadfilter_f reference;
    reference.setAllpass (300.0f, 2.0f, 44100.0f);
    EXPECT_EQ (late.loopAllpassL.a1, reference.a1);
    EXPECT_EQ (late.loopAllpassR.b0, reference.b0);
    // Only the rate changes here. The loop all-pass must be redesigned from its stored 300 and 2,
    // because coefficients made for 44.1 kHz would put it at another frequency at 96 kHz.
    late.setSampleRate (96000.0f);
    reference.setAllpass (300.0f, 2.0f, 96000.0f);
    EXPECT_EQ (late.loopAllpassL.a2, reference.a2);
}

TEST (LateReverb, TypeThirtyRunsTheTankAndLeavesTheAddedStagesAlone)
{
    latereverb_f late;
    tankreverb_f tank;
    // The reverberator and a plain tank get the same settings in the same order through the base
    // class, so that type 30 has to match the tank bit for bit.
    for (tankreverb_f* r : { static_cast<tankreverb_f*> (&late), &tank })
    {
        r->setDry (0.5f);
        r->setSampleRate (44100.0f);
        r->setSizeFactor (1.3f);
        r->setDecayTime (3.0f);
        r->setWidth (0.6f);
        r->setPredelayMs (5.0f);
    }
    late.setReverbType (30);
    const int crossPos = late.crossAllpassL[3].pos; // where the resize left it
    const auto inL = testNoise (9000, 11);
    const auto inR = testNoise (9000, 12);
    const auto a = render (late, inL, inR, 333);
    const auto b = render (tank, inL, inR, 333);
    EXPECT_EQ (countDifferences (a, b), 0);
    EXPECT_GT (energy (a, 4000), 1e-3);

    // None of the added stages may have moved during the 9000 samples: no noise table was drawn,
    // the input all-passes still write at 0, the cross position is where it was before the render,
    // and the loop all-pass histories are zero.
    EXPECT_EQ (late.noise.remaining, 0);
    EXPECT_EQ (late.inputAllpassL[0].writePos, 0);
    EXPECT_EQ (late.inputAllpassR[9].writePos, 0);
    EXPECT_EQ (late.crossAllpassL[3].pos, crossPos);
    EXPECT_EQ (late.loopAllpassL.x1, 0.0f);
    EXPECT_EQ (late.loopAllpassR.y1, 0.0f);
}

TEST (LateReverb, TimeInvariantWithoutModulationOrNoise)
{
    struct Row
    {
        const char* name;
        bool still;
    };
    for (const Row& row : { Row { "no modulation, no noise", true }, Row { "modulated", false } })
    {
        SCOPED_TRACE (row.name);
        // An impulse 555 samples later must give the same output 555 samples later. That holds
        // only if nothing inside changes with time on its own, so the first row turns off both
        // modulation depths and both uses of the noise.
        constexpr int length = 12000;
        constexpr int shift = 555;
        auto make = [&]
        {
            auto r = makeLate (48000.0f);
            if (row.still)
            {
                r->setModulationDepth (0.0f);
                r->setCombModDepth (0.0f);
                r->setNoiseToModulation (0.0f);
                r->setNoiseToCoefficient (0.0f);
            }
            return r;
        };
        const std::vector<float> silence (length, 0.0f);
        // Two separate instances, because a second render on the same one would still carry the
        // tail of the first.
        auto a = make();
        auto b = make();
        const auto early = render (*a, impulseAt (length, 0), silence);
        const auto late = render (*b, impulseAt (length, shift), silence);
        int mismatches = 0;
        // The last 555 samples of the early render have no partner in the late one, which leaves
        // 11445 pairs to compare.
        for (size_t i = 0; i + shift < length; ++i)
            mismatches += (early.left[i] != late.left[i + shift] || early.right[i] != late.right[i + shift]) ? 1 : 0;
        EXPECT_GT (energy (early), 1e-6);
        // The modulated row has to differ; otherwise the exact match in the first row would prove
        // nothing.
        if (row.still)
            EXPECT_EQ (mismatches, 0);
        else
            EXPECT_GT (mismatches, 0);
    }
}

TEST (LateReverb, SettingsThatCannotReachTheOutput)
{
    struct Row
    {
        const char* name;
        std::function<void (latereverb_f&)> common;
        std::function<void (latereverb_f&)> vary;
    };
    // In each row the common setting mutes a path, and the varied one changes something that is
    // heard through that path alone.
    const Row rows[] = {
        { "cross feed 0 hides the cross chains", [] (auto& r)
          { r.setCrossFeed (0.0f); },
          [] (auto& r)
          { r.setCrossDiffusion (-0.3f); } },
        { "low boost 0 hides the loop all-passes", [] (auto& r)
          { r.setLowBoostAmount (0.0f); },
          [] (auto& r)
          { r.setLoopAllpass (2000.0f, 0.5f); } },
    };
    const auto inL = testNoise (10000, 21);
    const auto inR = testNoise (10000, 22);
    for (const auto& row : rows)
    {
        // Both instances get the common setting and only the second the variation, so any
        // differing sample means that the muted path leaks.
        auto a = makeLate (48000.0f);
        auto b = makeLate (48000.0f);
        row.common (*a);
        row.common (*b);
        row.vary (*b);
        EXPECT_EQ (countDifferences (render (*a, inL, inR), render (*b, inL, inR)), 0) << row.name;

        // Without the common setting the varied one is heard.
        auto c = makeLate (48000.0f);
        auto d = makeLate (48000.0f);
        row.vary (*d);
        EXPECT_GT (countDifferences (render (*c, inL, inR), render (*d, inL, inR)), 1000) << row.name;
    }
}

TEST (LateReverb, ClearGivesExactSilenceAndAFreshNoiseTable)
{
    // The 40000 samples of noise fill the lines and use the noise table, so that clearing has
    // something to remove.
    auto late = makeLate (44100.0f);
    late->setDry (1.0f);
    render (*late, testNoise (40000, 13), testNoise (40000, 14));
    late->clear();
    EXPECT_EQ (late->noise.remaining, 0);

    const std::vector<float> silence (20000, 0.0f);
    // Starting from 1 makes the test fail if the single sample is never written.
    float outL = 1.0f;
    float outR = 1.0f;
    late->process (silence.data(), silence.data(), &outL, &outR, 1);
    // Clearing leaves no noise values, so the first sample has to draw a new table and takes one
    // value from it.
    EXPECT_EQ (late->noise.remaining, late->noise.length - 1);
    EXPECT_EQ (outL, 0.0f);
    EXPECT_EQ (outR, 0.0f);

    const auto out = render (*late, silence, silence);
    for (size_t i = 0; i < silence.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.0f) << i;
        ASSERT_EQ (out.right[i], 0.0f) << i;
    }
}

// A NaN or infinite input must not leave anything behind: once it has passed,
// the reverberator sounds exactly as if the bad samples had been silence.
TEST (LateReverb, NonFiniteInputIsForgotten)
{
    for (int type : { 2, 30 })
    {
        SCOPED_TRACE (type);
        auto inL = testNoise (30000, 15);
        auto inR = testNoise (30000, 16);
        std::fill (inL.begin() + 3000, inL.end(), 0.0f);
        std::fill (inR.begin() + 3000, inR.end(), 0.0f);
        inL[8000] = inR[8000] = 1.0f; // an impulse after the burst
        // The clean copies are taken before the bad samples go in, so they hold silence from 5000
        // to 5299. The impulse at 8000 is in both versions and shows that the reverberator still
        // responds afterwards.
        auto cleanL = inL;
        auto cleanR = inR;

        const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
        for (size_t i = 5000; i < 5300; ++i)
        {
            // The channels are one step apart in the list, so a frame never has the same bad value
            // on both sides: frame 5000 gets minus infinity on the left and NaN on the right.
            inL[i] = bad[i % 3];
            inR[i] = bad[(i + 1) % 3];
        }

        auto hit = makeLate (48000.0f, type);
        auto clean = makeLate (48000.0f, type);
        const auto a = render (*hit, inL, inR);
        const auto b = render (*clean, cleanL, cleanR);
        for (size_t i = 0; i < a.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (a.left[i]) && std::isfinite (a.right[i])) << i;

        // Only the samples in which the bad values pass the (unflushed) dry path differ.
        EXPECT_EQ (countDifferences (a, b, 5300), 0);
        EXPECT_GT (energy (a, 8000), 1e-3);
    }
}

TEST (LateReverb, NonFiniteInputWithDryPathNeverLeaves)
{
    auto late = makeLate (48000.0f);
    late->setDry (1.0f);
    late->setPredelayMs (3.0f);
    auto inL = testNoise (20000, 17);
    auto inR = testNoise (20000, 18);
    // Besides NaN and the infinities there is a subnormal and a value close to the largest float,
    // which is finite itself but can overflow once it is summed.
    const float bad[] = { std::nanf (""), INFINITY, -INFINITY, 1.0e-40f, 3.0e38f };
    for (int i = 0; i < 1500; ++i)
    {
        // The last bad samples fall at 13991 on the left and 16990 on the right. The energy check
        // from 18000 on therefore sees output from after the bad input has ended.
        inL[static_cast<size_t> (500 + i * 9)] = bad[i % 5];
        inR[static_cast<size_t> (501 + i * 11)] = bad[(i + 3) % 5];
    }
    const auto out = render (*late, inL, inR, 17);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    EXPECT_GT (energy (out, 18000), 1e-3);
}

namespace
{
// Peak gain of one half's decaying all-passes over all frequencies, in double:
// a decaying all-pass (d X - g) / (1 - g X) with |X| <= inner peaks at
// (d inner + |g|) / (1 + |g| inner).
double halfPeakGain (const latereverb_f& r, double jitter)
{
    // With d = 1 and inner = 1 the peak is 1 whatever g is. A decay of 0.9 with g = 0.5 gives 1.4
    // / 1.5, about 0.933. Below d = 1 the peak grows with |g|, which is why adding the jitter to
    // the gain gives the worst case.
    auto peak = [] (double d, double g, double inner)
    { return (d * inner + std::abs (g)) / (1.0 + std::abs (g) * inner); };
    // For a nested all-pass the peak of the inner stage becomes the inner limit of the next one
    // out. The jitter is added to the two tank all-passes only; the nested gains are taken as they
    // stand.
    return peak (r.tankAllpassL1.decay, std::abs (r.tankAllpassL1.gainBase) + jitter, 1.0)
           * peak (r.tankAllpassL2.decay, std::abs (r.tankAllpassL2.gainBase) + jitter, 1.0)
           * peak (r.nested2L.d2, r.nested2L.g2, peak (r.nested2L.d1, r.nested2L.g1, 1.0))
           * peak (r.nested3L.d3, r.nested3L.g3, peak (r.nested3L.d2, r.nested3L.g2, peak (r.nested3L.d1, r.nested3L.g1, 1.0)));
}
} // namespace

// The low boost is cut only where it would lift a half's peak gain above 1,
// and there exactly to 1.
TEST (LateReverb, LowBoostShareIsCutOnlyAboveUnityLoopGain)
{
    struct Row
    {
        const char* name;
        float decay;
        float roomSizePercent;
        bool cut;
    };
    const Row rows[] = {
        { "Long Reverb (30s)", 30.0f, 25.0f, true },
        { "Long Reverb (12s)", 12.0f, 25.0f, false },
        { "30 s at the largest room", 30.0f, 100.0f, false },
        { "30 s at the smallest room", 30.0f, 0.0f, true },
        { "15 s at the smallest room", 15.0f, 0.0f, true },
        { "8 s at the smallest room, just below", 8.0f, 0.0f, false },
        { "6 s at the smallest room", 6.0f, 0.0f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        latereverb_f late;
        velmora::test::configureLikeEngine (late);
        late.setSampleRate (48000.0f);
        late.setDecayTime (row.decay);
        late.setSizeFactor (velmora::test::roomSizeFactor (row.roomSizePercent));
        // The cut must not touch the stored amount, since later changes start again from it.
        EXPECT_EQ (late.getLowBoostAmount(), 0.1f);

        // The loop's peak gain without the boost, at a coefficient jitter of 0.06. The full boost
        // multiplies it by 1.1. With a rest of 0.95 that would be 1.045, so the share would have
        // to drop to 1 / 0.95 - 1, about 0.053.
        const double rest = static_cast<double> (late.getLoopGain()) * halfPeakGain (late, 0.06);
        // Checks the table itself: each row's flag must agree with the bound computed here.
        EXPECT_EQ (1.1 * rest > 1.0, row.cut);
        if (row.cut)
        {
            EXPECT_GT (late.lowBoostShare, 0.0f);
            EXPECT_LT (late.lowBoostShare, 0.1f);
            EXPECT_NEAR ((1.0 + static_cast<double> (late.lowBoostShare)) * rest, 1.0, 1e-5);
        }
        else
        {
            EXPECT_EQ (late.lowBoostShare, 0.1f);
        }

        // Without coefficient jitter the bound is lower and the cut smaller.
        const float withJitter = late.lowBoostShare;
        late.setNoiseToCoefficient (0.0f);
        // Not strictly greater, because rows without a cut already have the full 0.1.
        EXPECT_GE (late.lowBoostShare, withJitter);
        // Puts the jitter back, as the share is compared below with the value that was computed
        // with it.
        late.setNoiseToCoefficient (0.06f);

        // Later changes recompute the share from the stored amount.
        late.setLowBoostAmount (0.0f);
        EXPECT_EQ (late.lowBoostShare, 0.0f);
        late.setLowBoostAmount (0.1f);
        // Exact equality shows that the share is computed afresh and keeps no trace of the zero
        // amount in between.
        EXPECT_EQ (late.lowBoostShare, withJitter);
        // At 1 s the loop loses enough for the full boost, so the share must also recover in the
        // rows that were cut.
        late.setDecayTime (1.0f);
        EXPECT_EQ (late.lowBoostShare, 0.1f);
    }

    // Every preset but the 30 s one keeps the full share.
    for (const auto& s : velmora::test::presetLateSettings())
    {
        latereverb_f late;
        velmora::test::prepareLate (late, 44100.0f, 2, s);
        const bool expectCut = std::string (s.name) == "Long Reverb (30s)";
        EXPECT_EQ (late.lowBoostShare != 0.1f, expectCut) << s.name;
    }
}

TEST (LateReverb, BlockSizeDoesNotChangeTheOutput)
{
    const auto inL = testNoise (5000, 23);
    const auto inR = testNoise (5000, 24);
    for (int type : { 2, 30 })
    {
        auto whole = makeLate (44100.0f, type);
        const auto reference = render (*whole, inL, inR, 512);
        // Neither 17 nor 1300 divides the reference block of 512 or the other way round, so block
        // borders fall in different places in the two renders.
        for (int block : { 1, 17, 1300 })
        {
            auto r = makeLate (44100.0f, type);
            EXPECT_EQ (countDifferences (render (*r, inL, inR, block), reference), 0) << "type " << type << ", block " << block;
        }
    }
}

// The deepest modulation the setter accepts, with the noise on top of the
// sweep, in the smallest line the excursion allows (size 1.2) and the largest
// room: every read stays inside its line (the sanitizer build checks the
// memory), and past the first noise table refill the output neither blows up
// nor depends on how the block is cut.
TEST (LateReverb, FullModulationDepthStaysInsideTheLines)
{
    constexpr int length = 60000;
    const auto inL = testNoise (length, 31);
    const auto inR = testNoise (length, 32);
    for (float size : { 1.2f, 3.6f })
    {
        SCOPED_TRACE ("size factor " + std::to_string (size));
        auto make = [size]
        {
            auto r = makeLate (48000.0f);
            r->setModulationDepth (1.0f);
            r->setCombModDepth (1.0f);
            r->setSizeFactor (size);
            return r;
        };
        auto whole = make();
        const auto reference = render (*whole, inL, inR, 512);
        auto cut = make();
        EXPECT_EQ (countDifferences (render (*cut, inL, inR, 61), reference), 0);

        // Gathered into one flag so that a blow-up gives a single failure instead of one for each
        // sample.
        bool finite = true;
        for (size_t i = 0; i < reference.left.size(); ++i)
            finite = finite && std::isfinite (reference.left[i]) && std::isfinite (reference.right[i]);
        EXPECT_TRUE (finite);
        EXPECT_GT (energy (reference, length / 2), 1e-6);
    }
}

// Over 40000 samples, so a noise table refill falls inside.
TEST (LateReverb, ProcessAllocatesNothing)
{
    const auto inL = testNoise (512, 25);
    const auto inR = testNoise (512, 26);
    std::vector<float> outL (512), outR (512);
    for (int type : { 2, 30 })
    {
        auto late = makeLate (48000.0f, type);
        // Read after construction and setup, which may allocate. Clearing and the block after it,
        // which has to draw a new noise table, are inside the counted stretch.
        const auto before = velmora::test::heap::allocations();
        for (int b = 0; b < 80; ++b)
            late->process (inL.data(), inR.data(), outL.data(), outR.data(), 512);
        late->clear();
        late->process (inL.data(), inR.data(), outL.data(), outR.data(), 512);
        EXPECT_EQ (velmora::test::heap::allocations(), before) << "type " << type;

        // The comb delay is one of the settings that reallocate.
        late->setCombModDelay (30.0f);
        EXPECT_GT (velmora::test::heap::allocations(), before);
    }
}

// With capacity limits, setSampleRate reserves for them: every size factor and
// predelay up to the limits re-lengths the lines in place. Beyond them the
// lines grow as before.
TEST (LateReverb, SizeAndPredelayChangesWithinTheCapacityAllocateNothing)
{
    const auto inL = testNoise (64, 27);
    const auto inR = testNoise (64, 28);
    std::vector<float> outL (64), outR (64);
    for (float rate : { 44100.0f, 192000.0f })
    {
        auto late = makeLate (48000.0f);
        // The limits have to come before the sample rate, because that call reserves the memory
        // for them.
        late->setCapacityLimits (3.6f, 200.0f);
        late->setSampleRate (rate);
        const auto before = velmora::test::heap::allocations();
        // The factors go from the largest to the smallest and back up, so a line that gave up its
        // memory on shrinking would have to allocate when it grows again.
        for (float factor : { 3.6f, 0.4f, 2.0f, 3.6f, 1.0f })
        {
            late->setSizeFactor (factor);
            for (float ms : { 200.0f, 0.0f, 73.3f })
            {
                late->setPredelayMs (ms);
                late->process (inL.data(), inR.data(), outL.data(), outR.data(), 64);
            }
        }
        EXPECT_EQ (velmora::test::heap::allocations(), before) << rate;
        // 4.0 lies above the reserved 3.6, so here the lines must allocate.
        late->setSizeFactor (4.0f);
        EXPECT_GT (velmora::test::heap::allocations(), before) << rate;
    }
}

TEST (LateReverb, GoldenRender)
{
    // The expected values belong to these seeds, the default settings of makeLate and a burst of
    // 256 frames followed by 5888 of silence. A change to any of them changes the numbers.
    auto late = makeLate (48000.0f);
    auto inL = testNoise (6144, 19);
    auto inR = testNoise (6144, 20);
    std::fill (inL.begin() + 256, inL.end(), 0.0f);
    std::fill (inR.begin() + 256, inR.end(), 0.0f);
    const auto out = render (*late, inL, inR);

    const std::vector<float> left { 6.8406378e-05f, 0.00151670899f, -0.00179921649f, 0.00133246894f, 0.00412896555f, 0.00138626643f, -0.000730539614f, 0.0022593597f, -0.00140292919f, -0.018056253f, -0.00977734663f, 0.0102160564f };
    const std::vector<float> right { 1.58247749e-05f, -0.000296178507f, 0.00040461676f, 0.00077118905f, -0.000729687454f, -0.00238430756f, 0.00302228495f, -0.00977380015f, -0.0121690761f, -0.00967410114f, 0.00102809106f, -0.0193563662f };
    velmora::test::checkGolden ("late", out, velmora::test::goldenIndices(), left, right);
}

// As the tank's check: values planted in the lines and inside the nested
// all-passes are read by one sample of silence through the taps, after that
// sample's processing. Bracketed sums are float, left to right; products and
// the total double.
TEST (LateReverb, OutputSumsReadAfterTheWriteWithDoubleProducts)
{
    auto late = makeLate (48000.0f);
    const std::vector<float> silence (1000, 0.0f);
    std::vector<float> scratchL (1000), scratchR (1000);
    int floatSumsDiffer = 0;
    for (int trial = 0; trial < 100; ++trial)
    {
        late->clear();
        // Runs 0 to 915 samples of silence, which moves the line positions without putting
        // anything in them. The planted values then land at different places relative to the ends
        // of the rings, wrap-around included.
        late->process (silence.data(), silence.data(), scratchL.data(), scratchR.data(), 61 * (trial % 16));
        velmora::test::AgePlanter planter { 11u + static_cast<std::uint32_t> (trial) };
        auto at = [&] (velmora::dsp::fifodelay_f& line, int age)
        { return planter.at (line.buffer, line.pos, line.capacity, age); };
        auto& r = *late;
        const int* t = r.outputTaps;
        const int* e = r.extraTaps;

        // The order of the terms matters, since each float addition rounds and another order could
        // change the last bits.
        const float sumL1 = at (r.lineL3, t[7]) - at (r.lineR3, t[9]) + at (r.lineL3, t[0]) - at (r.lineR2, e[0]) - at (r.lineR3, t[1]);
        const float l2 = at (r.lineL2, t[8]);
        // The two subtracted terms come from the other half's nested all-passes. The right sum
        // below has the same pattern with the sides swapped.
        const float sumL2 = at (r.lineL4, t[10]) + planter.at (r.nested2L.line1, r.nested2L.pos1, r.nested2L.size1, e[4])
                            + planter.at (r.nested2L.line2, r.nested2L.pos2, r.nested2L.size2, e[6])
                            - planter.at (r.nested2R.line2, r.nested2R.pos2, r.nested2R.size2, e[8])
                            + planter.at (r.nested3L.line1, r.nested3L.readPos1, r.nested3L.size1, e[10])
                            + planter.at (r.nested3L.line2, r.nested3L.pos2, r.nested3L.size2, e[12])
                            + planter.at (r.nested3L.line3, r.nested3L.pos3, r.nested3L.size3, e[14])
                            - planter.at (r.nested3R.line2, r.nested3R.pos2, r.nested3R.size2, e[18]);
        const float l4 = at (r.lineL4, e[16]);

        // Not a mirror image of the left sum: it has six terms where the left has five, and the
        // tap t[1] on lineR3 is used in both.
        const float sumR1 = at (r.lineR3, t[1]) - at (r.lineL3, t[3]) + at (r.lineR3, t[5]) - at (r.lineL4, t[6]) - at (r.lineL2, e[1])
                            - at (r.lineL3, e[3]);
        const float r2 = at (r.lineR2, t[2]);
        const float sumR2 = at (r.lineR4, t[4]) + planter.at (r.nested2R.line1, r.nested2R.pos1, r.nested2R.size1, e[5])
                            + planter.at (r.nested2R.line2, r.nested2R.pos2, r.nested2R.size2, e[7])
                            - planter.at (r.nested2L.line2, r.nested2L.pos2, r.nested2L.size2, e[9])
                            + planter.at (r.nested3R.line1, r.nested3R.readPos1, r.nested3R.size1, e[11])
                            + planter.at (r.nested3R.line2, r.nested3R.pos2, r.nested3R.size2, e[13])
                            + planter.at (r.nested3R.line3, r.nested3R.pos3, r.nested3R.size3, e[15])
                            - planter.at (r.nested3L.line2, r.nested3L.pos2, r.nested3L.size2, e[19]);
        const float r4 = at (r.lineR4, e[17]);

        const auto tapL = static_cast<float> (0.219 * static_cast<double> (sumL1) + 0.469 * static_cast<double> (l2)
                                              + 0.064 * static_cast<double> (sumL2) + 0.045 * static_cast<double> (l4));
        const auto tapR = static_cast<float> (0.219 * static_cast<double> (sumR1) + 0.469 * static_cast<double> (r2)
                                              + 0.064 * static_cast<double> (sumR2) + 0.045 * static_cast<double> (r4));
        // The same sum with float products, computed only to count the trials in which the
        // precision shows in the result.
        const float floatL = 0.219f * sumL1 + 0.469f * l2 + 0.064f * sumL2 + 0.045f * l4;
        const float floatR = 0.219f * sumR1 + 0.469f * r2 + 0.064f * sumR2 + 0.045f * r4;
        floatSumsDiffer += (floatL != tapL || floatR != tapR) ? 1 : 0;

        float outL = 1.0f;
        float outR = 1.0f;
        late->process (silence.data(), silence.data(), &outL, &outR, 1);
        // The output filter has seen nothing but silence since the clear, so its history is zero
        // and its first output is b0 times the input.
        EXPECT_EQ (outL, r.outputFilterL.b0 * tapL) << "trial " << trial;
        EXPECT_EQ (outR, r.outputFilterR.b0 * tapR) << "trial " << trial;
    }
    EXPECT_GT (floatSumsDiffer, 0); // the trials tell the two precisions apart
}
