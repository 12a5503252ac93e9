// Per-sample cost of the building blocks the reverberators run in their inner
// loops, 512 samples (one engine slice) per iteration.
#include "dsp/Utilities.h"
#include "dsp/allpassdelay_f.h"
#include "dsp/biquadfilter_f.h"
#include "dsp/dampedcomb_f.h"
#include "dsp/dcblocker_f.h"
#include "dsp/fifodelay_f.h"
#include "dsp/fractalnoise_f.h"
#include "dsp/modallpass_f.h"
#include "dsp/nestedallpass2_f.h"
#include "dsp/nestedallpass3_f.h"
#include "dsp/onepole_f.h"
#include "dsp/sinelfo_f.h"
#include "dsp/tapdelay_f.h"

#include "BenchSignals.h"

#include <vector>

using namespace velmora::dsp;

namespace
{
// Both the input length and the item count are taken from this constant, so changing it keeps the
// per-sample figures right; only the iteration length moves.
constexpr int sliceSamples = 512;

const std::vector<float>& noiseInput()
{
    // Built on the first call and then shared, so every block that goes through runSlices sees the
    // same samples. Callers get a reference that stays valid until the program exits.
    static const std::vector<float> input = velmora::bench::noise (sliceSamples);
    return input;
}

// Runs process over one slice per iteration and reports samples per second.
template <typename Process>
void runSlices (benchmark::State& state, Process&& process)
{
    // Fetched ahead of the timed loop, so generating the noise is never counted.
    const auto& in = noiseInput();
    for (auto _ : state)
    {
        // Summing gives every output a use. Without it the compiler could drop a call whose result
        // is ignored. The one addition per sample is part of each reported time.
        float sum = 0.0f;
        for (float x : in)
            sum += process (x);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * sliceSamples);
}

void flushNonNormalBench (benchmark::State& state)
{
    runSlices (state, [] (float x)
               { return flushNonNormal (x); });
}

void fifoDelay (benchmark::State& state)
{
    // The block lives outside the lambda and is captured by reference, so its state runs on from
    // one iteration to the next instead of restarting every 512 samples.
    fifodelay_f d;
    d.resize (1709);
    runSlices (state, [&] (float x)
               { return d.process (x); });
}

// The early reflections read 18 taps per sample.
void tapDelayTaps (benchmark::State& state)
{
    tapdelay_f d;
    d.resize (4800);
    int taps[18];
    // The taps run from 37 to 37 + 17 * 251 = 4304, which stays below the 4800 given to resize.
    // Raising the count or the spacing needs a larger resize.
    for (int i = 0; i < 18; ++i)
        taps[i] = 37 + i * 251;
    runSlices (state, [&] (float x)
               {
        d.process (x);
        float sum = 0.0f;
        for (int k : taps)
            sum += d.tap (k);
        return sum; });
}

void onePole (benchmark::State& state)
{
    onepole_f f;
    f.setLowpass (14000.0f, 48000.0f);
    runSlices (state, [&] (float x)
               { return f.process (x); });
}

void biquad (benchmark::State& state)
{
    biquadfilter_f f;
    f.setAllpass (750.0f, 4.0f, 48000.0f);
    runSlices (state, [&] (float x)
               { return f.process (x); });
}

void dcBlocker (benchmark::State& state)
{
    dcblocker_f f;
    f.setCutoff (5.0f, 48000.0f);
    runSlices (state, [&] (float x)
               { return f.process (x); });
}

void allpassDelay (benchmark::State& state)
{
    allpassdelay_f ap;
    ap.setGain (0.6f);
    ap.resize (337);
    runSlices (state, [&] (float x)
               { return ap.process (x); });
}

// Moving modulation, as in the tank: the interpolation point changes every sample.
void modAllpass (benchmark::State& state)
{
    modallpass_f ap;
    ap.setGain (0.5f);
    ap.resize (337, 47);
    sinelfo_f lfo;
    lfo.setFrequency (0.4f, 48000.0f);
    // The time includes one lfo.next() per sample; sineLfo measures that share on its own. At 0.4
    // Hz and 48 kHz a cycle takes 120000 samples, so it spans about 234 iterations.
    runSlices (state, [&] (float x)
               { return ap.process (x, 0.6f * lfo.next()); });
}

void nestedAllpass2 (benchmark::State& state)
{
    nestedallpass2_f ap;
    ap.setG1 (0.5f);
    ap.setG2 (0.6f);
    ap.resize (2741, 863);
    runSlices (state, [&] (float x)
               { return ap.process (x); });
}

void nestedAllpass3 (benchmark::State& state)
{
    nestedallpass3_f ap;
    ap.setG1 (0.5f);
    ap.setG2 (0.4f);
    ap.setG3 (0.6f);
    ap.resize (1709, 173, 1151, 1777);
    sinelfo_f lfo;
    lfo.setFrequency (0.4f, 48000.0f);
    runSlices (state, [&] (float x)
               { return ap.process (x, 0.6f * lfo.next()); });
}

void dampedComb (benchmark::State& state)
{
    dampedcomb_f c;
    c.setFeedback (0.8f);
    c.setDamp (0.3f);
    c.resize (1061);
    runSlices (state, [&] (float x)
               { return c.process (x); });
}

void feedForwardComb (benchmark::State& state)
{
    dampedcomb_f c;
    c.setFeedback (0.25f);
    c.resize (1061);
    // Same type as in dampedComb but through its other process call, and with the damping left as
    // constructed.
    runSlices (state, [&] (float x)
               { return c.processFeedForward (x); });
}

void sineLfo (benchmark::State& state)
{
    sinelfo_f lfo;
    lfo.setFrequency (0.4f, 48000.0f);
    runSlices (state, [&] (float x)
               { return x + lfo.next(); });
}

// Includes the table rebuild once every 32768 samples.
void fractalNoise (benchmark::State& state)
{
    fractalnoise_f noise;
    // At 512 samples per iteration a rebuild falls in one iteration out of 64, so the average is
    // only representative over many times that number.
    runSlices (state, [&] (float x)
               { return x + noise.next(); });
}

void fractalNoiseRegenerate (benchmark::State& state)
{
    fractalnoise_f noise;
    for (auto _ : state)
    {
        noise.regenerate();
        // Reading one entry makes the rebuilt table count as used.
        benchmark::DoNotOptimize (noise.table.L[12345]);
    }
    // Counts the table's length as items, which spreads the rebuild over its samples and makes the
    // rate comparable with fractalNoise.
    state.SetItemsProcessed (state.iterations() * noise.length);
}
}

// Registered without arguments, since the slice length is fixed; the function names are what the
// benchmark filter matches.
BENCHMARK (flushNonNormalBench);
BENCHMARK (fifoDelay);
BENCHMARK (tapDelayTaps);
BENCHMARK (onePole);
BENCHMARK (biquad);
BENCHMARK (dcBlocker);
BENCHMARK (allpassDelay);
BENCHMARK (modAllpass);
BENCHMARK (nestedAllpass2);
BENCHMARK (nestedAllpass3);
BENCHMARK (dampedComb);
BENCHMARK (feedForwardComb);
BENCHMARK (sineLfo);
BENCHMARK (fractalNoise);
BENCHMARK (fractalNoiseRegenerate);
