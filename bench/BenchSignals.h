#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace velmora::bench
{
// Full-scale noise, fixed seed: no path of a block is trivially zero.
inline std::vector<float> noise (std::size_t length, unsigned seed = 1)
{
    std::vector<float> v (length);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (float& x : v)
        x = dist (rng);
    return v;
}

// One stereo process call of `slice` samples per iteration, noise in.
template <typename Reverberator>
void runStereoSlices (benchmark::State& state, Reverberator& reverb, int slice)
{
    const auto inL = noise (static_cast<std::size_t> (slice), 1);
    const auto inR = noise (static_cast<std::size_t> (slice), 2);
    std::vector<float> outL (inL.size()), outR (inL.size());

    for (auto _ : state)
    {
        reverb.process (inL.data(), inR.data(), outL.data(), outR.data(), slice);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * slice);
}
}
