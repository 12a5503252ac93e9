/*
 * Pins down tankreverb_f from three sides: the integer lengths it derives from sample rate and
 * size, the values its setters store and pass to the inner blocks, and the samples it renders. The
 * length and setter tests read members directly after a rebuild, without processing audio. The
 * rendering tests take a reverb-only instance from makeTank, adjust it and run whole buffers
 * through render, mostly comparing samples exactly. Fresh instances start in identical states,
 * which is what lets two renders be compared bit for bit. The length table is also applied to
 * latereverb_f, which has to agree with the plain tank.
 */
#include "GoldenRender.h"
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
using velmora::test::testNoise;

namespace
{
// Dry is 0, so a render holds nothing but reverb. The modulation depths stay at their defaults,
// and the time-invariance test relies on those being non-zero.
std::unique_ptr<tankreverb_f> makeTank (float rate)
{
    auto r = std::make_unique<tankreverb_f>();
    r->setDry (0.0f);
    r->setSampleRate (rate);
    return r;
}

// The position has to lie in 0 to length - 1; it is used as an index without a check.
std::vector<float> impulseAt (int length, int position)
{
    std::vector<float> v (static_cast<size_t> (length), 0.0f);
    v[static_cast<size_t> (position)] = 1.0f;
    return v;
}

// Expected lengths in samples at one sample rate with size factor 1 and prime rounding on. Where a
// block is modulated, its nominal length and its excursion are listed apart, although the block's
// own size member holds their sum.
struct TankLengths
{
    const char* name;
    float rate;
    int allpass[4]; // L1, L2, R1, R2
    int excursion;
    int nested2L[2];
    int nested2R[2];
    int nested3L[4]; // line1, excursion, line2, line3
    int nested3R[4];
    int lineL[4];
    int lineR[4];
    // One value serves both sides, since the left and right combs have equal lengths.
    int comb;
    // Taps are truncated after scaling but not rounded to primes: 36 at 34125 Hz gives 36 * 48000
    // / 34125 = 50.6, so 50 at 48 kHz.
    int taps[tankreverb_f::numOutputTaps];
};

// Apart from the taps, each length is scaled by the rate, truncated, then raised to the next
// prime. The last left line is 1572 at 34125 Hz, which becomes 1579; at 48 kHz it scales to
// 2211.2, truncates to 2211 and becomes 2213. Entries of 1 and 2 stay as they are, because
// nextPrime returns both unchanged.
const TankLengths tankLengthTable[] = {
    { "34125 Hz",
      34125.0f,
      { 239, 397, 211, 331 },
      37,
      { 1949, 613 },
      { 2039, 373 },
      { 1213, 127, 821, 1277 },
      { 1453, 5, 691, 1361 },
      { 2, 1061, 347, 1579 },
      { 1, 1471, 503, 17 },
      751,
      { 276, 468, 625, 312, 8, 24, 36, 40, 1, 192, 1572 } },
    { "48000 Hz",
      48000.0f,
      { 337, 557, 293, 463 },
      47,
      { 2741, 863 },
      { 2861, 521 },
      { 1709, 173, 1151, 1777 },
      { 2053, 7, 967, 1889 },
      { 2, 1483, 487, 2213 },
      { 1, 2053, 709, 23 },
      1061,
      { 388, 658, 879, 438, 11, 33, 50, 56, 1, 270, 2211 } },
};

// Takes the base tank by reference so that one check serves both reverbs. The expectations are
// non-fatal, so a single run reports every length that differs.
void expectTankLengths (const tankreverb_f& r, const TankLengths& e, const std::string& label)
{
    // The same expectations run for several rates and classes, so the trace is what tells one
    // failure from another.
    SCOPED_TRACE (label + " at " + e.name);
    const velmora::dsp::modallpass_f* allpasses[4] = { &r.tankAllpassL1, &r.tankAllpassL2, &r.tankAllpassR1, &r.tankAllpassR2 };
    for (int k = 0; k < 4; ++k)
    {
        // size includes room for the excursion, so the nominal length is the difference: at 48 kHz
        // the first left all-pass has size 384 and depth 47, giving 337.
        EXPECT_EQ (allpasses[k]->size - allpasses[k]->depth, e.allpass[k]) << "tank all-pass " << k;
        EXPECT_EQ (allpasses[k]->depth, e.excursion) << "tank all-pass " << k;
    }
    EXPECT_EQ (r.nested2L.size1, e.nested2L[0]);
    EXPECT_EQ (r.nested2L.size2, e.nested2L[1]);
    EXPECT_EQ (r.nested2R.size1, e.nested2R[0]);
    EXPECT_EQ (r.nested2R.size2, e.nested2R[1]);
    const velmora::dsp::nestedallpass3_f* nested3[2] = { &r.nested3L, &r.nested3R };
    const int* nested3Expected[2] = { e.nested3L, e.nested3R };
    for (int k = 0; k < 2; ++k)
    {
        // Only the first of the three lines is modulated, so only size1 has the depth taken off.
        // On the left at 48 kHz that is 1882 - 173 = 1709.
        EXPECT_EQ (nested3[k]->size1 - nested3[k]->depth, nested3Expected[k][0]) << "nested3 " << k;
        EXPECT_EQ (nested3[k]->depth, nested3Expected[k][1]) << "nested3 " << k;
        EXPECT_EQ (nested3[k]->size2, nested3Expected[k][2]) << "nested3 " << k;
        EXPECT_EQ (nested3[k]->size3, nested3Expected[k][3]) << "nested3 " << k;
    }
    const velmora::dsp::fifodelay_f* linesL[4] = { &r.lineL1, &r.lineL2, &r.lineL3, &r.lineL4 };
    const velmora::dsp::fifodelay_f* linesR[4] = { &r.lineR1, &r.lineR2, &r.lineR3, &r.lineR4 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (linesL[k]->size, e.lineL[k]) << "lineL" << k + 1;
        EXPECT_EQ (linesR[k]->size, e.lineR[k]) << "lineR" << k + 1;
    }
    EXPECT_EQ (r.combL.size, e.comb);
    EXPECT_EQ (r.combR.size, e.comb);
    for (int k = 0; k < tankreverb_f::numOutputTaps; ++k)
        EXPECT_EQ (r.outputTaps[k], e.taps[k]) << "output tap " << k;
}

// Two renders of the same state must agree sample for sample, each shifted by
// its impulse position.
void expectTimeInvariant (const std::function<std::unique_ptr<tankreverb_f>()>& make, bool expectInvariant)
{
    // With 12000 samples and a shift of 777, 11223 pairs are compared.
    constexpr int length = 12000;
    constexpr int shift = 777;
    const std::vector<float> silence (length, 0.0f);
    // Each render needs its own instance. Both then start from the same modulation phase, and the
    // later impulse meets that modulation 777 samples further on; reusing one instance would also
    // carry the first tail into the second render.
    auto a = make();
    auto b = make();
    const auto early = render (*a, impulseAt (length, 0), silence);
    const auto late = render (*b, impulseAt (length, shift), silence);

    int mismatches = 0;
    double energy = 0.0;
    for (int i = 0; i + shift < length; ++i)
    {
        const auto u = static_cast<size_t> (i);
        const auto s = static_cast<size_t> (i + shift);
        // The comparison is exact, without a tolerance, and a sample counts once even if both
        // sides differ.
        mismatches += (early.left[u] != late.left[s] || early.right[u] != late.right[s]) ? 1 : 0;
        energy += static_cast<double> (early.left[u]) * early.left[u];
    }
    // Two silent renders would also agree everywhere, so the early one must contain some signal.
    EXPECT_GT (energy, 1e-6);
    if (expectInvariant)
        EXPECT_EQ (mismatches, 0);
    else
        EXPECT_GT (mismatches, 0);
}

} // namespace

// Covers the default configuration, with prime rounding left on. setSampleRate alone has to
// rebuild every length, because nothing else is called before the check.
TEST (TankReverb, LengthsAtTheReferenceRateAndAt48kHz)
{
    for (const auto& e : tankLengthTable)
    {
        tankreverb_f tank;
        tank.setSampleRate (e.rate);
        expectTankLengths (tank, e, "tank");

        latereverb_f late;
        late.setSampleRate (e.rate);
        expectTankLengths (late, e, "late");
    }
}

// Shows the values behind the 34125 Hz table row before rounding: 1572 becomes 1579 there, 1944
// becomes 1949, 392 becomes 397, 32 becomes 37 and 750 becomes 751. Rounding is switched off
// before the rate is set, so the rebuild already uses the plain lengths.
TEST (TankReverb, WithoutPrimeLengthsTheScaledLengthsAreTruncated)
{
    tankreverb_f tank;
    tank.setPrimeLengths (false);
    tank.setSampleRate (34125.0f);
    EXPECT_EQ (tank.lineL4.size, 1572);
    EXPECT_EQ (tank.nested2L.size1, 1944);
    EXPECT_EQ (tank.tankAllpassL2.size - tank.tankAllpassL2.depth, 392);
    EXPECT_EQ (tank.tankAllpassL2.depth, 32);
    EXPECT_EQ (tank.combL.size, 750);
}

// At 34125 Hz the rate scale is 1, so the size factor of 2 is the only thing that moves the
// lengths away from the first table row.
TEST (TankReverb, RoomSizeScalesLengthsButNotTheAllpassExcursion)
{
    tankreverb_f tank;
    tank.setSampleRate (34125.0f);
    tank.setSizeFactor (2.0f);
    EXPECT_EQ (tank.lineL4.size, 3163); // next prime at or above 3144
    // Scaled with size, the excursion would be 64 and round up to 67; it has to stay at the value
    // it has for size 1.
    EXPECT_EQ (tank.tankAllpassL1.depth, 37);
    EXPECT_EQ (tank.nested3L.depth, 251); // 242 rounded up: scaled like a length
    // The tap doubles from 1572 without prime rounding, which keeps it inside the 3163 samples of
    // lineL4.
    EXPECT_EQ (tank.outputTaps[10], 3144);
    EXPECT_EQ (tank.combL.size, 751); // milliseconds, not a size-scaled length
}

// Each gain is a base raised to an inverse time. The loop gain is 0.237^(size / decay) and ignores
// the diffusion time scale; the all-pass decays use decay * timeScale / size instead. With the
// default decay of 2 and size 1, the loop gain is the square root of 0.237, about 0.4868.
TEST (TankReverb, DecayGains)
{
    struct Row
    {
        const char* name;
        float decay;
        float size;
        float timeScale;
        double loopGain;
    };
    const Row rows[] = {
        { "defaults", 2.0f, 1.0f, 1.0f, std::sqrt (0.237) },
        { "decay 1 s", 1.0f, 1.0f, 1.0f, 0.237 },
        { "size 2 halves the time", 2.0f, 2.0f, 1.0f, 0.237 },
        { "time scale 2 leaves the loop", 2.0f, 1.0f, 2.0f, std::sqrt (0.237) },
        { "decay 0 stops the loop", 0.0f, 1.0f, 1.0f, 0.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        tankreverb_f tank;
        tank.setSampleRate (48000.0f);
        tank.setDiffusionTimeScale (row.timeScale);
        tank.setSizeFactor (row.size);
        tank.setDecayTime (row.decay);
        // The expectation is computed in double and the gain is a float, hence a small tolerance
        // instead of equality.
        EXPECT_NEAR (tank.getLoopGain(), row.loopGain, 2e-6);

        // For a decay of 2 and a time scale of 2 at size 1, t2 is 4 and the inner decay is
        // 0.938^(1/4), about 0.984. A decay of 0 makes t2 zero; the checks below then expect gains
        // of 0 and avoid dividing by it.
        const double t2 = static_cast<double> (row.decay) * row.timeScale / row.size;
        const double inner = t2 > 0.0 ? std::pow (0.938, 1.0 / t2) : 0.0;
        const double outer = t2 > 0.0 ? std::pow (0.844, 1.0 / t2) : 0.0;
        const double second = t2 > 0.0 ? std::pow (0.906, 1.0 / t2) : 0.0;
        // The leading lines of the nested blocks share one base. The last line of each nested
        // block, d2 in the two-line ones and d3 in the three-line ones, instead goes with the
        // first tank all-pass on each side.
        for (float d : { tank.nested2L.d1, tank.nested2R.d1, tank.nested3L.d1, tank.nested3L.d2, tank.nested3R.d1, tank.nested3R.d2 })
            EXPECT_NEAR (d, inner, 2e-6);
        for (float d : { tank.tankAllpassL1.decay, tank.tankAllpassR1.decay, tank.nested2L.d2, tank.nested2R.d2, tank.nested3L.d3, tank.nested3R.d3 })
            EXPECT_NEAR (d, outer, 2e-6);
        for (float d : { tank.tankAllpassL2.decay, tank.tankAllpassR2.decay })
            EXPECT_NEAR (d, second, 2e-6);
    }
    // No setter has run here, so the constructor itself must already have derived the gain from
    // its default decay and size.
    tankreverb_f fresh;
    EXPECT_NEAR (fresh.getLoopGain(), 0.4868, 1e-4);
}

// Every row gets a fresh tank at 48 kHz, so rows cannot influence each other. The results are
// compared exactly, because a clamped setter stores the limit itself.
TEST (TankReverb, SettersClampAndStore)
{
    struct Row
    {
        const char* name;
        std::function<void (tankreverb_f&)> set;
        // Returns float so that getters and block lengths fit one column; the lengths are small
        // enough to convert exactly.
        std::function<float (const tankreverb_f&)> get;
        float expected;
    };
    // Most frequencies are limited to half the rate, 24000, but the output low-pass stops at 48000
    // / 2.5 = 19200. The low-boost bandwidth is not clamped to an edge: zero and negative values
    // are replaced by 1, while 0.5 is kept. A comb delay of -5 ms is stored as 0, and its length
    // of 0 rounds up to 1 on each side, hence the sum of 2; 10 ms is 480 samples, rounded up to
    // 487.
    const Row rows[] = {
        { "output low-pass limited to rate / 2.5", [] (auto& r)
          { r.setOutputLowpass (20000.0f); },
          [] (auto& r)
          { return r.getOutputLowpass(); },
          19200.0f },
        { "output low-pass below 0", [] (auto& r)
          { r.setOutputLowpass (-10.0f); },
          [] (auto& r)
          { return r.getOutputLowpass(); },
          0.0f },
        { "output low-pass in range", [] (auto& r)
          { r.setOutputLowpass (14000.0f); },
          [] (auto& r)
          { return r.getOutputLowpass(); },
          14000.0f },
        { "output bandwidth negative", [] (auto& r)
          { r.setOutputLowpassBandwidth (-1.0f); },
          [] (auto& r)
          { return r.getOutputLowpassBandwidth(); },
          0.0f },
        { "low-boost bandwidth 0", [] (auto& r)
          { r.setLowBoostBandwidth (0.0f); },
          [] (auto& r)
          { return r.getLowBoostBandwidth(); },
          1.0f },
        { "low-boost bandwidth negative", [] (auto& r)
          { r.setLowBoostBandwidth (-2.0f); },
          [] (auto& r)
          { return r.getLowBoostBandwidth(); },
          1.0f },
        { "low-boost bandwidth kept", [] (auto& r)
          { r.setLowBoostBandwidth (0.5f); },
          [] (auto& r)
          { return r.getLowBoostBandwidth(); },
          0.5f },
        { "low-boost frequency above Nyquist", [] (auto& r)
          { r.setLowBoostFrequency (30000.0f); },
          [] (auto& r)
          { return r.getLowBoostFrequency(); },
          24000.0f },
        { "loop low-pass above Nyquist", [] (auto& r)
          { r.setLoopLowpass (30000.0f); },
          [] (auto& r)
          { return r.getLoopLowpass(); },
          24000.0f },
        { "input low-pass below 0", [] (auto& r)
          { r.setInputLowpass (-1.0f); },
          [] (auto& r)
          { return r.getInputLowpass(); },
          0.0f },
        { "DC cut above Nyquist", [] (auto& r)
          { r.setDcCutFrequency (1.0e6f); },
          [] (auto& r)
          { return r.getDcCutFrequency(); },
          24000.0f },
        { "modulation depth above 1", [] (auto& r)
          { r.setModulationDepth (2.0f); },
          [] (auto& r)
          { return r.getModulationDepth(); },
          1.0f },
        { "modulation depth below 0", [] (auto& r)
          { r.setModulationDepth (-0.5f); },
          [] (auto& r)
          { return r.getModulationDepth(); },
          0.0f },
        { "comb depth below 0", [] (auto& r)
          { r.setCombModDepth (-1.0f); },
          [] (auto& r)
          { return r.getCombModDepth(); },
          0.0f },
        { "comb depth above 1", [] (auto& r)
          { r.setCombModDepth (3.0f); },
          [] (auto& r)
          { return r.getCombModDepth(); },
          1.0f },
        { "modulation rate below 0", [] (auto& r)
          { r.setModulationRate (-1.0f); },
          [] (auto& r)
          { return r.getModulationRate(); },
          0.0f },
        { "comb rate above Nyquist", [] (auto& r)
          { r.setCombModRate (1.0e5f); },
          [] (auto& r)
          { return r.getCombModRate(); },
          24000.0f },
        { "modulation smoothing above Nyquist", [] (auto& r)
          { r.setModulationSmoothing (1.0e5f); },
          [] (auto& r)
          { return r.getModulationSmoothing(); },
          24000.0f },
        { "comb smoothing below 0", [] (auto& r)
          { r.setCombModSmoothing (-3.0f); },
          [] (auto& r)
          { return r.getCombModSmoothing(); },
          0.0f },
        { "comb delay negative", [] (auto& r)
          { r.setCombModDelay (-5.0f); },
          [] (auto& r)
          { return r.getCombModDelay(); },
          0.0f },
        { "comb delay -5 ms gives length 1", [] (auto& r)
          { r.setCombModDelay (-5.0f); },
          [] (auto& r)
          { return static_cast<float> (r.combL.size + r.combR.size); },
          2.0f },
        { "comb delay 10 ms", [] (auto& r)
          { r.setCombModDelay (10.0f); },
          [] (auto& r)
          { return static_cast<float> (r.combR.size); },
          487.0f },
        { "low-boost amount unclamped", [] (auto& r)
          { r.setLowBoostAmount (-0.3f); },
          [] (auto& r)
          { return r.getLowBoostAmount(); },
          -0.3f },
    };
    for (const auto& row : rows)
    {
        tankreverb_f tank;
        tank.setSampleRate (48000.0f);
        // Has to follow setSampleRate, since the upper limits are taken from the current rate.
        row.set (tank);
        EXPECT_EQ (row.get (tank), row.expected) << row.name;
    }
}

// The coefficients are set first, and the rate and size changes then force rebuilds, so a rebuild
// that put defaults back would show up. Four distinct values reveal any coefficient that reaches
// the wrong block.
TEST (TankReverb, CoefficientsReachTheirBlocksAndSurviveARebuild)
{
    tankreverb_f tank;
    tank.setLoopDiffusion1 (0.11f);
    tank.setLoopDiffusion2 (0.22f);
    tank.setNestedDiffusion1 (0.33f);
    tank.setNestedDiffusion2 (0.44f);
    tank.setSampleRate (44100.0f);
    tank.setSizeFactor (1.5f);

    for (const auto* a : { &tank.tankAllpassL1, &tank.tankAllpassR1 })
    {
        // The base value and the working gain must both carry the setting; no audio has run that
        // could have moved the gain.
        EXPECT_EQ (a->gainBase, 0.11f);
        EXPECT_EQ (a->gain, 0.11f);
    }
    for (const auto* a : { &tank.tankAllpassL2, &tank.tankAllpassR2 })
    {
        EXPECT_EQ (a->gainBase, 0.22f);
        EXPECT_EQ (a->gain, 0.22f);
    }
    for (const auto* n : { &tank.nested2L, &tank.nested2R })
    {
        EXPECT_EQ (n->g1, 0.33f);
        EXPECT_EQ (n->g2, 0.44f);
    }
    for (const auto* n : { &tank.nested3L, &tank.nested3R })
    {
        // The first nested diffusion setting feeds both g1 and g2; only g3 takes the second.
        EXPECT_EQ (n->g1, 0.33f);
        EXPECT_EQ (n->g2, 0.33f);
        EXPECT_EQ (n->g3, 0.44f);
    }
}

// Lowering the rate lowers the ceilings, so stored settings are clamped again during the rebuild:
// 22050 / 2.5 = 8820 for the output low-pass and 22050 / 2 = 11025 for the loop low-pass. The
// getters return the new limits, not the values first asked for.
TEST (TankReverb, RebuildReappliesTheStoredSettingsAtTheNewRate)
{
    tankreverb_f tank;
    tank.setSampleRate (48000.0f);
    tank.setOutputLowpass (20000.0f); // stored as 19200
    tank.setLoopLowpass (23000.0f);
    tank.setSampleRate (22050.0f);
    EXPECT_EQ (tank.getOutputLowpass(), 8820.0f);
    EXPECT_EQ (tank.getLoopLowpass(), 11025.0f);

    // This tank never ran at 48 kHz and is given values already in range. Equal coefficients,
    // oscillator step and comb length show that the rebuilt tank keeps nothing from the old rate.
    tankreverb_f reference;
    reference.setSampleRate (22050.0f);
    reference.setOutputLowpass (8820.0f);
    reference.setLoopLowpass (11025.0f);
    EXPECT_EQ (tank.outputFilterL.b0, reference.outputFilterL.b0);
    EXPECT_EQ (tank.loopLowpassR.a2, reference.loopLowpassR.a2);
    EXPECT_EQ (tank.modLfo.cosStep, reference.modLfo.cosStep);
    EXPECT_EQ (tank.combL.size, reference.combL.size);
}

// Width 1 leaves the sides in place, -1 exchanges them exactly and 0 makes them identical.
// Modulation stays on, which does no harm because all three tanks start in the same state and
// receive the same input.
TEST (TankReverb, WidthRoutesTheSumsToTheirSides)
{
    const auto inL = testNoise (6000, 1);
    const auto inR = testNoise (6000, 2);
    auto straight = makeTank (48000.0f);
    auto swapped = makeTank (48000.0f);
    auto mono = makeTank (48000.0f);
    straight->setWidth (1.0f);
    swapped->setWidth (-1.0f);
    mono->setWidth (0.0f);
    const auto a = render (*straight, inL, inR);
    const auto b = render (*swapped, inL, inR);
    const auto c = render (*mono, inL, inR);

    int differentSides = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        ASSERT_EQ (b.left[i], a.right[i]) << i;
        ASSERT_EQ (b.right[i], a.left[i]) << i;
        ASSERT_EQ (c.left[i], c.right[i]) << i;
        differentSides += a.left[i] != a.right[i] ? 1 : 0;
    }
    // If the straight render had equal sides, the swap check would pass without proving anything,
    // so more than 4000 of the 6000 samples must differ.
    EXPECT_GT (differentSides, 4000);
}

TEST (TankReverb, TimeInvariantWithoutModulation)
{
    // Both depths have to be 0, as either modulation on its own would tie the output to absolute
    // time.
    expectTimeInvariant (
        []
        {
            auto r = makeTank (48000.0f);
            r->setModulationDepth (0.0f);
            r->setCombModDepth (0.0f);
            return r;
        },
        true);
    // The counter-check: with the default modulation the shifted renders must disagree, which
    // proves that the comparison can detect time variance.
    expectTimeInvariant ([]
                         { return makeTank (48000.0f); },
                         false);
}

// Dry signal and a 10 ms predelay, 441 samples at this rate, are enabled so that clear() has the
// predelay to empty as well as the tank. The second render uses the same instance with silent
// input, so anything left in a line or filter would appear as a non-zero sample.
TEST (TankReverb, ClearGivesExactSilence)
{
    auto tank = makeTank (44100.0f);
    tank->setDry (1.0f);
    tank->setPredelayMs (10.0f);
    render (*tank, testNoise (20000, 3), testNoise (20000, 4));
    tank->clear();
    const std::vector<float> silence (20000, 0.0f);
    const auto out = render (*tank, silence, silence);
    for (size_t i = 0; i < silence.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.0f) << i;
        ASSERT_EQ (out.right[i], 0.0f) << i;
    }
}

TEST (TankReverb, NonFiniteInputNeverLeaves)
{
    // Both dry settings are needed, because the dry signal gets to the output without passing
    // through the tank.
    for (float dry : { 0.0f, 1.0f })
    {
        auto tank = makeTank (48000.0f);
        tank->setDry (dry);
        auto inL = testNoise (30000, 5);
        auto inR = testNoise (30000, 6);
        // Besides NaN and the infinities, this includes a subnormal and a finite value close to
        // the float maximum, which can overflow once it is summed or scaled.
        const float bad[] = { std::nanf (""), INFINITY, -INFINITY, 1.0e-40f, 3.0e38f };
        for (int i = 0; i < 2000; ++i)
        {
            // The left positions end at 1000 + 1999 * 7 = 14993 and the right ones at 10998, both
            // inside the buffer. The offset of 2 in the second index gives the two sides different
            // kinds of bad value for the same i.
            inL[static_cast<size_t> (1000 + i * 7)] = bad[i % 5];
            inR[static_cast<size_t> (1003 + i * 5)] = bad[(i + 2) % 5];
        }
        const auto out = render (*tank, inL, inR);
        double tailEnergy = 0.0;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << "dry " << dry << " sample " << i;
            // By sample 20000 the last bad input is about 5000 samples in the past while the noise
            // goes on. Energy here shows that the reverb still sounds, and was not merely silenced
            // to keep it finite.
            if (i > 20000)
                tailEnergy += static_cast<double> (out.left[i]) * out.left[i] + static_cast<double> (out.right[i]) * out.right[i];
        }
        EXPECT_GT (tailEnergy, 1e-3) << "dry " << dry;
    }
}

// The 7s are markers: a count of 0 must not write even the first output sample.
TEST (TankReverb, NothingHappensForAnEmptyBlock)
{
    auto tank = makeTank (48000.0f);
    float in = 1.0f;
    float outL = 7.0f;
    float outR = 7.0f;
    tank->process (&in, &in, &outL, &outR, 0);
    EXPECT_EQ (outL, 7.0f);
    EXPECT_EQ (outR, 7.0f);
}

// Fixes the sound of one whole configuration. Only the first 256 samples carry noise, so later
// positions hold pure tail. Changing the decay, the low-pass, the noise arguments or the defaults
// of makeTank invalidates the numbers below.
TEST (TankReverb, GoldenRender)
{
    auto tank = makeTank (48000.0f);
    tank->setDecayTime (1.5f);
    tank->setOutputLowpass (12000.0f);
    auto inL = testNoise (6144, 7);
    auto inR = testNoise (6144, 8);
    std::fill (inL.begin() + 256, inL.end(), 0.0f);
    std::fill (inR.begin() + 256, inR.end(), 0.0f);
    const auto out = render (*tank, inL, inR);

    // Twelve samples per side, paired by order with the positions from goldenIndices().
    const std::vector<float> left { -0.015913276f, 0.015801521f, -0.0122012068f, -0.0116719864f, -0.00367893907f, 0.0140531734f, 0.00037492605f, -0.0057297172f, -0.00788511522f, 0.00285022077f, -0.000561429537f, -0.00899444334f };
    const std::vector<float> right { -0.0273585767f, -0.000785593176f, 0.00303442311f, -0.0293975566f, -0.0169071183f, -0.028298296f, 0.00121261389f, -0.00186281698f, -0.00390668213f, -0.000360904203f, -0.00170775689f, 0.00671114586f };
    velmora::test::checkGolden ("tank", out, velmora::test::goldenIndices(), left, right);
}

// Values planted in the lines are read by one sample of silence through the
// taps, after that sample's write; the differences are float, the products and
// their sum double. Nothing else is running, so the output is b0 times the sum.
TEST (TankReverb, OutputSumsReadAfterTheWriteWithDoubleProducts)
{
    auto tank = makeTank (48000.0f);
    const std::vector<float> silence (1000, 0.0f);
    std::vector<float> scratchL (1000), scratchR (1000);
    int floatSumsDiffer = 0;
    for (int trial = 0; trial < 100; ++trial)
    {
        // Removes the values planted by the previous trial along with the filter memory; otherwise
        // the output would not be b0 times this trial's sum alone.
        tank->clear();
        // Moves the write positions away from 0, so both index branches are read.
        tank->process (silence.data(), silence.data(), scratchL.data(), scratchR.data(), 61 * (trial % 16));
        velmora::test::AgePlanter planter { 7u + static_cast<std::uint32_t> (trial) };
        // Hands the planter the line's own ring buffer, write position and capacity, so ages are
        // counted from where this trial's warm-up stopped.
        auto at = [&] (velmora::dsp::fifodelay_f& line, int age)
        { return planter.at (line.buffer, line.pos, line.capacity, age); };
        const int* t = tank->outputTaps;
        // The left sum reads taps 7 to 10 and the right sum taps 1 to 4. lineL3 and lineR3 are
        // each planted twice, which works because the ages differ: 56 and 438 in the first, 270
        // and 658 in the second at 48 kHz.
        const float l2 = at (tank->lineL2, t[8]);
        const float l3 = at (tank->lineL3, t[7]);
        const float r3 = at (tank->lineR3, t[9]);
        const float l4 = at (tank->lineL4, t[10]);
        const float r2 = at (tank->lineR2, t[2]);
        const float r3b = at (tank->lineR3, t[1]);
        const float l3b = at (tank->lineL3, t[3]);
        const float r4 = at (tank->lineR4, t[4]);

        // The order of rounding matters: l3 - r3 is rounded as a float first, then widened, and
        // the finished sum is rounded to float once.
        const auto tapL = static_cast<float> (0.938 * static_cast<double> (l2) + 0.438 * static_cast<double> (l3 - r3) + 0.125 * static_cast<double> (l4));
        const auto tapR = static_cast<float> (0.938 * static_cast<double> (r2) + 0.438 * static_cast<double> (r3b - l3b) + 0.125 * static_cast<double> (r4));
        // The same sum entirely in float. It must differ from the expected one in at least one
        // trial, or the test could not tell which precision the reverb uses.
        const float floatL = 0.938f * l2 + 0.438f * (l3 - r3) + 0.125f * l4;
        const float floatR = 0.938f * r2 + 0.438f * (r3b - l3b) + 0.125f * r4;
        floatSumsDiffer += (floatL != tapL || floatR != tapR) ? 1 : 0;

        // Starting at 1 keeps an output that was never written from looking like a silent result.
        float outL = 1.0f;
        float outR = 1.0f;
        tank->process (silence.data(), silence.data(), &outL, &outR, 1);
        EXPECT_EQ (outL, tank->outputFilterL.b0 * tapL) << "trial " << trial;
        EXPECT_EQ (outR, tank->outputFilterR.b0 * tapR) << "trial " << trial;
    }
    EXPECT_GT (floatSumsDiffer, 0); // the trials tell the two precisions apart
}
