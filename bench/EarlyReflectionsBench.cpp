#include "dsp/earlyreflections_f.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using velmora::dsp::earlyreflections_f;

namespace
{
// The engine's setting at 48 kHz; noise input so no path is trivially zero.
void earlyReflections (benchmark::State& state)
{
    const int slice = static_cast<int> (state.range (0));
    const int tapSet = static_cast<int> (state.range (1));

    earlyreflections_f er;
    er.setDry (0.0f);
    er.setWet (1.0f);
    er.loadTapSet (tapSet);
    er.setSampleRate (48000.0f);
    er.setWidth (1.0f);
    er.setOutputLowpass (16000.0f);
    er.setSizeFactor (1.2f);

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
        er.process (inL.data(), inR.data(), outL.data(), outR.data(), slice);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * slice);
}
}

// Slices of 512 are what the engine hands over; 1 and 13 exercise the tail path.
BENCHMARK (earlyReflections)->ArgNames ({ "slice", "set" })->Args ({ 512, 0 })->Args ({ 64, 0 })->Args ({ 13, 0 })->Args ({ 1, 0 })->Args ({ 512, 2 });
