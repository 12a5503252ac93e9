// The late reverberator against its frozen reference, without the engine
// around it: a difference shows up here at the block that causes it.

#include "KernelPaths.h"
#include "dsp/latereverb_f.h"
#include "reference/dsp/latereverb_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct LateCase
{
    const char* name;
    int type;
    float rate;
    float sizeFactor;
    std::vector<int> blocks; // cycled
    float modulationDepth = 0.3f;
};

// The engine's fixed setup and one set of user settings, applied alike.
template <typename Late>
void configure (Late& late, const LateCase& c, float diffusion, float decay)
{
    late.setDry (0.0f);
    late.setWet (1.0f);
    late.setReverbType (c.type);
    late.setSampleRate (c.rate);
    late.setSizeFactor (c.sizeFactor);
    late.setDecayTime (decay);
    late.setInputDiffusion (diffusion);
    late.setCrossDiffusion (diffusion);
    late.setLoopLowpass (9000.0f);
    late.setOutputLowpass (9000.0f);
    late.setModulationDepth (c.modulationDepth);
    late.setCombModDepth (c.modulationDepth);
    late.setPredelayMs (4.0f);
}

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Noise in bursts, a NaN and an infinity, and silences; the settings move
// between blocks, a room size change included.
void expectSameAsReference (const LateCase& c, const velmora::dsp::spankernels_f& kernels)
{
    auto fast = std::make_unique<velmora::dsp::latereverb_f>();
    auto ref = std::make_unique<velmora::reference::dsp::latereverb_f>();
    configure (*fast, c, 0.5f, 1.0f);
    configure (*ref, c, 0.5f, 1.0f);
    ASSERT_EQ (fast->kernels, &kernels) << c.name << ": prepared with the " << fast->kernels->name << " kernels";

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    const int frames = (int) c.rate * 3;
    std::vector<float> inL, inR, fastL, fastR, refL, refR;
    size_t nextBlock = 0;
    for (int frame = 0; frame < frames;)
    {
        const int n = std::min (c.blocks[nextBlock++ % c.blocks.size()], frames - frame);
        inL.resize ((size_t) n);
        inR.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const bool sounding = (frame + i) % 40000 < 15000;
            inL[(size_t) i] = sounding ? dist (rng) : 0.0f;
            inR[(size_t) i] = sounding ? dist (rng) : 0.0f;
        }
        if (frame <= 30000 && 30000 < frame + n)
        {
            inL[(size_t) (30000 - frame)] = std::numeric_limits<float>::quiet_NaN();
            inR[(size_t) (30000 - frame)] = std::numeric_limits<float>::infinity();
        }
        fastL.assign ((size_t) n, 0.0f);
        fastR.assign ((size_t) n, 0.0f);
        refL = fastL;
        refR = fastR;
        fast->process (inL.data(), inR.data(), fastL.data(), fastR.data(), n);
        ref->process (inL.data(), inR.data(), refL.data(), refR.data(), n);
        for (int i = 0; i < n; ++i)
        {
            if (bitsOf (fastL[(size_t) i]) != bitsOf (refL[(size_t) i]) || bitsOf (fastR[(size_t) i]) != bitsOf (refR[(size_t) i]))
            {
                ADD_FAILURE() << c.name << ": first difference at frame " << frame + i;
                return;
            }
        }
        frame += n;

        if (nextBlock % 50 == 0)
        {
            const float diffusion = 0.2f + 0.1f * (float) (nextBlock % 7);
            const float decay = 0.3f + 0.5f * (float) (nextBlock % 5);
            fast->setInputDiffusion (diffusion);
            ref->setInputDiffusion (diffusion);
            fast->setCrossDiffusion (diffusion);
            ref->setCrossDiffusion (diffusion);
            fast->setDecayTime (decay);
            ref->setDecayTime (decay);
        }
        if (nextBlock % 170 == 0)
        {
            const float size = 0.4f + 0.3f * (float) (nextBlock % 4);
            fast->setSizeFactor (size);
            ref->setSizeFactor (size);
        }
    }
}
} // namespace

class LateReverbReference : public velmora::testing::KernelPaths
{
};
VELMORA_ON_EVERY_KERNEL_PATH (LateReverbReference);

TEST_P (LateReverbReference, BitForBitOverRatesTypesAndBlocks)
{
    const LateCase cases[] = {
        { "type 2, 48 kHz, 512", 2, 48000.0f, 1.2f, { 512 } },
        { "type 2, 22.05 kHz, smallest room, odd blocks", 2, 22050.0f, 0.4f, { 1, 63, 64, 65, 7 } },
        // Below the engine's smallest room: nested-line taps near their lines'
        // ends cut the tank's runs to 9 samples.
        { "type 2, 22.05 kHz, size factor 0.05", 2, 22050.0f, 0.05f, { 512, 5, 9, 10 } },
        { "type 2, 192 kHz, largest room, 4096", 2, 192000.0f, 3.6f, { 4096, 0, 13 } },
        { "type 30, 44.1 kHz, 32", 30, 44100.0f, 1.2f, { 32 } },
        { "type 30, 96 kHz, 511", 30, 96000.0f, 2.0f, { 511, 513 } },
        // The engine's modulation depths run from 0.1 (no wander) to 0.6 (full wander).
        { "type 2, 48 kHz, least engine depth", 2, 48000.0f, 1.2f, { 512 }, 0.1f },
        { "type 2, 48 kHz, deepest engine depth", 2, 48000.0f, 1.2f, { 512 }, 0.6f },
        { "type 2, 44.1 kHz, largest room, deepest engine depth", 2, 44100.0f, 3.6f, { 256, 77 }, 0.6f },
    };
    for (const auto& c : cases)
        expectSameAsReference (c, expectedKernels());
}
