// The engine alone over a fixed run, for instruction counts under callgrind
// (deterministic, unlike the timings): default settings, noise in, start-up
// included. Prints a hash of every output sample, so two builds or kernel
// tables can be compared at once.
//   valgrind --tool=callgrind velmora_engine_instructions [blocks [frames [rate]]]
#include "ReverbEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi (argv[1]) : 60;
    const int frames = argc > 2 ? std::atoi (argv[2]) : 512;
    const float rate = argc > 3 ? static_cast<float> (std::atof (argv[3])) : 48000.0f;
    if (blocks < 1 || frames < 1 || ! (rate > 0.0f))
    {
        std::fprintf (stderr, "usage: %s [blocks [frames [rate]]]\n", argv[0]);
        return 2;
    }

    auto engine = std::make_unique<ReverbEngine>();
    engine->setSampleRate (rate);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> inL (static_cast<std::size_t> (frames)), inR (inL.size()), outL (inL.size()), outR (inL.size());

    std::uint64_t hash = 1469598103934665603u;
    for (int b = 0; b < blocks; ++b)
    {
        for (std::size_t i = 0; i < inL.size(); ++i)
        {
            inL[i] = dist (rng);
            inR[i] = dist (rng);
        }
        engine->process (inL.data(), inR.data(), outL.data(), outR.data(), frames);
        for (std::size_t i = 0; i < inL.size(); ++i)
            for (const float v : { outL[i], outR[i] })
            {
                std::uint32_t bits;
                std::memcpy (&bits, &v, sizeof bits);
                hash = (hash ^ bits) * 1099511628211u;
            }
    }
    std::printf ("%d blocks of %d frames at %g Hz, %s kernels: output hash %016llx\n", blocks, frames, static_cast<double> (rate), engine->late.kernels->name, static_cast<unsigned long long> (hash));
    return 0;
}
