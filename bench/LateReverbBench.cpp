#include "dsp/latereverb_f.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using velmora::dsp::latereverb_f;

namespace
{
// Wet only at 48 kHz with a medium room and a long tail, fed with noise so the
// whole network is busy. Type 2 is what the engine runs; 30 is the plain tank.
void lateReverb (benchmark::State& state)
{
    const int slice = static_cast<int> (state.range (0));
    const int type = static_cast<int> (state.range (1));

    latereverb_f late;
    late.setDry (0.0f);
    late.setWet (1.0f);
    late.setReverbType (type);
    late.setSampleRate (48000.0f);
    late.setSizeFactor (1.2f);
    late.setDecayTime (2.0f);
    late.setLoopLowpass (14000.0f);
    late.setOutputLowpass (14000.0f);
    late.setModulationDepth (0.25f);
    late.setCombModDepth (0.25f);

    std::vector<float> inL (static_cast<size_t> (slice)), inR (inL.size()), outL (inL.size()), outR (inL.size());
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (size_t i = 0; i < inL.size(); ++i)
    {
        inL[i] = dist (rng);
        inR[i] = dist (rng);
    }

    for (auto _ : state)
    {
        late.process (inL.data(), inR.data(), outL.data(), outR.data(), slice);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * slice);
}
}

// Slices of 512 are what the engine hands over; the noise table refill every
// 32768 samples is included in the average.
BENCHMARK (lateReverb)->ArgNames ({ "slice", "type" })->Args ({ 512, 2 })->Args ({ 64, 2 })->Args ({ 1, 2 })->Args ({ 512, 30 });
