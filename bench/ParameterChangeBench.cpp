#include <benchmark/benchmark.h>

#include "BenchSignals.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// What one host block costs when it applies a room-size or predelay change,
// against the median block without one: the engine alone, noise in, each block
// timed on its own. Changes come every few blocks with fresh values, as
// automation or preset switches send them. Reported per rate and block size:
//   median_us       median block without a change
//   change_p90_us   90th percentile of the change blocks, change_max_us the worst
//   refill_max_us   worst block in which the noise table is rebuilt
//   other_p90_us    90th percentile of the three blocks after each change,
//                   other_max_us the worst
// Run pinned to one core (taskset -c N); the worst figures are noisy.
namespace
{
enum Change
{
    none,
    lateSize,
    earlySize,
    predelay,
    allThree
};

double percentile (std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const auto index = (std::size_t) (p * (double) (v.size() - 1) + 0.5);
    return v[std::min (index, v.size() - 1)];
}

double worst (const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end()); }

void postChange (ReverbEngine& engine, Change change, int k)
{
    // Steps of varied size across the whole range; never the same value twice in a row.
    const auto percent = (float) ((k * 37 + 11) % 101);
    const auto ms = (float) ((k * 53 + 7) % 201);
    if (change == lateSize || change == allThree)
        engine.setLateRoomSize (percent);
    if (change == earlySize || change == allThree)
        engine.setEarlyRoomSize (100.0f - percent);
    if (change == predelay || change == allThree)
        engine.setLatePredelay (ms);
}

// One engine fed the same noise block after block, each block timed on its own.
struct TimedEngine
{
    TimedEngine (float rate, int blockSize)
        : block (blockSize), inL (velmora::bench::noise ((std::size_t) blockSize, 1)), inR (velmora::bench::noise ((std::size_t) blockSize, 2)), outL (inL.size()), outR (inL.size())
    {
        engine->setSampleRate (rate);
    }

    // Microseconds; counts as a refill when the noise table is taken over in it.
    double timeBlock (bool* refills = nullptr)
    {
        if (refills != nullptr)
            *refills = engine->late.noise.remaining < block;
        const auto begin = std::chrono::steady_clock::now();
        engine->process (inL.data(), inR.data(), outL.data(), outR.data(), block);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - begin).count();
    }

    std::unique_ptr<ReverbEngine> engine = std::make_unique<ReverbEngine>();
    int block;
    std::vector<float> inL, inR, outL, outR;
};

void changeBlocks (benchmark::State& state)
{
    const auto rate = (float) state.range (0);
    const auto block = (int) state.range (1);
    const auto change = (Change) state.range (2);
    constexpr int changes = 200;
    constexpr int blocksBetween = 6;

    TimedEngine timed (rate, block);

    // Settle the defaults, warm the caches and let the core reach its clock:
    // blocks for a fifth of a second.
    for (double spent = 0.0; spent < 200000.0;)
        spent += timed.timeBlock();

    std::vector<double> plain, changed, refill, other;
    for (auto _ : state)
    {
        plain.clear();
        changed.clear();
        refill.clear();
        other.clear();
        // A block in which the noise table is taken over counts as a refill block.
        const auto timeInto = [&] (std::vector<double>& otherwise)
        {
            bool refills = false;
            const double t = timed.timeBlock (&refills);
            (refills ? refill : otherwise).push_back (t);
        };
        for (int k = 0; k < changes; ++k)
        {
            for (int b = 0; b < blocksBetween; ++b)
                timeInto (plain);
            postChange (*timed.engine, change, k);
            timeInto (change == none ? plain : changed);
            // The blocks right after a change, where work spread over blocks would show.
            for (int b = 0; b < 3; ++b)
                timeInto (other);
        }
    }

    const double median = percentile (plain, 0.5);
    state.counters["block_us"] = (double) block * 1e6 / (double) rate;
    state.counters["median_us"] = median;
    state.counters["change_p90_us"] = percentile (changed, 0.9);
    state.counters["change_max_us"] = worst (changed);
    state.counters["refill_max_us"] = worst (refill);
    state.counters["other_p90_us"] = percentile (other, 0.9);
    state.counters["other_max_us"] = worst (other);
    state.counters["change_p90_x"] = median > 0.0 ? percentile (changed, 0.9) / median : 0.0;
}

// The blocks in which the modulation noise takes over its next table, against
// the others, over enough take-overs for percentiles (a change run sees only a
// few): refill_median_x and refill_p90_x compare with the same statistic of
// the other blocks, refill_max_us is the worst.
void noiseRefillBlocks (benchmark::State& state)
{
    const auto rate = (float) state.range (0);
    const auto block = (int) state.range (1);
    constexpr int takeOvers = 200;

    TimedEngine timed (rate, block);
    std::vector<double> plain, refill;
    for (auto _ : state)
    {
        for (int warm = 0; warm < 2000; ++warm)
            timed.timeBlock();
        while ((int) refill.size() < takeOvers)
        {
            bool refills = false;
            const double t = timed.timeBlock (&refills);
            (refills ? refill : plain).push_back (t);
        }
    }

    state.counters["median_us"] = percentile (plain, 0.5);
    state.counters["refill_median_x"] = percentile (refill, 0.5) / percentile (plain, 0.5);
    state.counters["refill_p90_x"] = percentile (refill, 0.9) / percentile (plain, 0.9);
    state.counters["refill_max_us"] = worst (refill);
}

void refillArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block" });
    for (int rate : { 44100, 48000, 96000, 192000 })
        for (int block : { 32, 64, 512 })
            b->Args ({ rate, block });
}
BENCHMARK (noiseRefillBlocks)->Apply (refillArguments)->Iterations (1)->Unit (benchmark::kMicrosecond);

void changeArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block", "change" });
    for (int rate : { 44100, 48000, 96000, 192000 })
        for (int block : { 32, 64, 512 })
            for (int change : { none, lateSize, earlySize, predelay, allThree })
                b->Args ({ rate, block, change });
}
BENCHMARK (changeBlocks)->Apply (changeArguments)->Iterations (1)->Unit (benchmark::kMicrosecond);
}
