// The late reverberator (and the early reflections at rest) against their
// frozen references, without the engine around it: a difference shows up
// here at the block that causes it.

#include "FloatBits.h"
#include "KernelPaths.h"
#include "RestTolerance.h"
#include "dsp/earlyreflections_f.h"
#include "dsp/latereverb_f.h"
#include "reference/dsp/earlyreflections_f.h"
#include "reference/dsp/latereverb_f.h"

#include <xmmintrin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using velmora::test::bitIdentical;
using velmora::test::bitsOf;
using velmora::test::RestTolerance;
using velmora::testing::KernelTable;
using velmora::testing::UsingKernels;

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

// Noise in bursts, a NaN and an infinity, and silences; the settings move
// between blocks, a room size change included. One reverberator per table
// beside a single reference; a table's comparison ends at its first
// difference.
void expectSameAsReference (const LateCase& c, const std::vector<KernelTable>& tables)
{
    struct UnderTest
    {
        std::unique_ptr<velmora::dsp::latereverb_f> late;
        std::vector<float> outL, outR;
        bool failed = false;
    };
    std::vector<UnderTest> fast (tables.size());
    for (size_t k = 0; k < tables.size(); ++k)
    {
        const UsingKernels use (tables[k]);
        fast[k].late = std::make_unique<velmora::dsp::latereverb_f>();
        configure (*fast[k].late, c, 0.5f, 1.0f);
        ASSERT_EQ (fast[k].late->kernels, tables[k].kernels)
            << c.name << ": prepared with the " << fast[k].late->kernels->name << " kernels instead of the " << tables[k].name << " ones";
    }
    auto ref = std::make_unique<velmora::reference::dsp::latereverb_f>();
    configure (*ref, c, 0.5f, 1.0f);
    // Every setting to every reverberator, each under its own table.
    const auto setAll = [&] (auto&& set)
    {
        for (size_t k = 0; k < tables.size(); ++k)
        {
            const UsingKernels use (tables[k]);
            set (*fast[k].late);
        }
        set (*ref);
    };

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    const int frames = (int) c.rate * 3;
    std::vector<float> inL, inR, refL, refR;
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
        refL.assign ((size_t) n, 0.0f);
        refR.assign ((size_t) n, 0.0f);
        ref->process (inL.data(), inR.data(), refL.data(), refR.data(), n);
        bool anyLeft = false;
        for (size_t k = 0; k < tables.size(); ++k)
        {
            auto& f = fast[k];
            if (f.failed)
                continue;
            const UsingKernels use (tables[k]);
            f.outL.assign ((size_t) n, 0.0f);
            f.outR.assign ((size_t) n, 0.0f);
            f.late->process (inL.data(), inR.data(), f.outL.data(), f.outR.data(), n);
            const auto left = bitIdentical (f.outL, refL, frame);
            const auto right = bitIdentical (f.outR, refR, frame);
            EXPECT_TRUE (left) << c.name << ", " << tables[k].name << " kernels, left";
            EXPECT_TRUE (right) << c.name << ", " << tables[k].name << " kernels, right";
            f.failed = ! left || ! right;
            anyLeft = anyLeft || ! f.failed;
        }
        if (! anyLeft)
            return;
        frame += n;

        if (nextBlock % 50 == 0)
        {
            const float diffusion = 0.2f + 0.1f * (float) (nextBlock % 7);
            const float decay = 0.3f + 0.5f * (float) (nextBlock % 5);
            setAll ([diffusion, decay] (auto& late)
                    {
                        late.setInputDiffusion (diffusion);
                        late.setCrossDiffusion (diffusion);
                        late.setDecayTime (decay); });
        }
        if (nextBlock % 170 == 0)
        {
            const float size = 0.4f + 0.3f * (float) (nextBlock % 4);
            setAll ([size] (auto& late)
                    { late.setSizeFactor (size); });
        }
    }
}
} // namespace

// Each case on the baseline kernels and on the widest ones this processor has,
// one reverberator per table beside a single reference.
class LateReverbReference : public velmora::testing::EveryKernelTable
{
};

TEST_F (LateReverbReference, BitForBitOverRatesTypesAndBlocks)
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
        expectSameAsReference (c, tables);
}

namespace
{
// Both reverberators' rest against their references, which never rest, within
// the rest's tolerance.
struct RestRun
{
    RestTolerance tolerance;
    int64_t failedFrame = -1;
    int restsBegun = 0;
};

// One block through every reverberator under test, each under its table, and
// the reference once; each checked against it on its own.
template <typename Fast, typename Ref>
void runBlock (std::vector<std::unique_ptr<Fast>>& fast,
               Ref& ref,
               std::vector<RestRun>& runs,
               const std::vector<KernelTable>& tables,
               const std::vector<float>& inL,
               const std::vector<float>& inR,
               int64_t frame)
{
    const int n = (int) inL.size();
    std::vector<float> fastL ((size_t) n), fastR ((size_t) n), refL ((size_t) n), refR ((size_t) n);
    ref.process (inL.data(), inR.data(), refL.data(), refR.data(), n);
    for (size_t k = 0; k < fast.size(); ++k)
    {
        const UsingKernels use (tables[k]);
        RestRun& run = runs[k];
        const int before = fast[k]->restsBegun;
        fast[k]->process (inL.data(), inR.data(), fastL.data(), fastR.data(), n);
        run.tolerance.blockRan (frame, fast[k]->restsBegun != before);
        run.restsBegun = fast[k]->restsBegun;
        for (int i = 0; i < 2 * n && run.failedFrame < 0; ++i)
        {
            const float got = i < n ? fastL[(size_t) i] : fastR[(size_t) (i - n)];
            const float expected = i < n ? refL[(size_t) i] : refR[(size_t) (i - n)];
            if (! run.tolerance.accepts (got, expected))
                run.failedFrame = frame + i % n;
        }
    }
}

template <typename Fast>
bool allResting (const std::vector<std::unique_ptr<Fast>>& fast)
{
    return std::all_of (fast.begin(), fast.end(), [] (const auto& f)
                        { return f->resting; });
}

// Denormals flushed and treated as zero, as hosts run the plug-in.
struct ScopedFlushToZero
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushToZero() { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }
    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;
};

// The late reverberator rests after a burst of noise, and what the rest does
// about its lines and modulation shows after the wake-up.
struct LateRestCase
{
    const char* name;
    float rate;
    float diffusion;
    bool flushToZero;
    int block;
    int restFor; // samples of rest before the wake-up
    float resizeTo; // a room size set while resting, 0: none
    bool plainTankAfter; // wakes up as the plain tank, which takes the tank gains as they stand
};

void expectLateRest (const LateRestCase& c, const std::vector<KernelTable>& tables)
{
    std::optional<ScopedFlushToZero> flushToZero;
    if (c.flushToZero)
        flushToZero.emplace();
    const LateCase setup { c.name, 2, c.rate, 1.2f, { c.block } };
    std::vector<std::unique_ptr<velmora::dsp::latereverb_f>> fast;
    std::vector<std::string> names;
    for (const auto& table : tables)
    {
        const UsingKernels use (table);
        fast.push_back (std::make_unique<velmora::dsp::latereverb_f>());
        configure (*fast.back(), setup, c.diffusion, 0.3f);
        names.push_back (std::string (c.name) + ", " + table.name + " kernels");
    }
    auto ref = std::make_unique<velmora::reference::dsp::latereverb_f>();
    configure (*ref, setup, c.diffusion, 0.3f);
    const auto setAll = [&] (auto&& set)
    {
        for (size_t k = 0; k < tables.size(); ++k)
        {
            const UsingKernels use (tables[k]);
            set (*fast[k]);
        }
        set (*ref);
    };

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<RestRun> runs (tables.size());
    std::vector<float> inL ((size_t) c.block), inR ((size_t) c.block);
    int64_t frame = 0;
    const auto play = [&] (bool sounding, float impulse = 0.0f)
    {
        for (int i = 0; i < c.block; ++i)
        {
            inL[(size_t) i] = sounding ? dist (rng) : 0.0f;
            inR[(size_t) i] = sounding ? dist (rng) : 0.0f;
        }
        inL[(size_t) (c.block / 3)] += impulse;
        runBlock (fast, *ref, runs, tables, inL, inR, frame);
        frame += c.block;
    };

    while (frame < (int64_t) (0.2f * c.rate))
        play (true);
    // What the cross all-passes hold when each reverberator's rest begins.
    std::vector<bool> restBegun (tables.size(), false), crossHeldValues (tables.size(), false);
    const auto noteRests = [&]
    {
        for (size_t k = 0; k < fast.size(); ++k)
        {
            if (restBegun[k] || ! fast[k]->resting)
                continue;
            restBegun[k] = true;
            for (int j = 0; j < velmora::dsp::latereverb_f::numCrossAllpasses; ++j)
                for (const auto* a : { &fast[k]->crossAllpassL[j], &fast[k]->crossAllpassR[j] })
                    for (int i = 0; i < a->size; ++i)
                        crossHeldValues[k] = crossHeldValues[k] || bitsOf (a->sample (i)) != 0;
        }
    };
    while (! allResting (fast) && frame < (int64_t) (30.0f * c.rate))
    {
        play (false);
        noteRests();
    }
    for (size_t k = 0; k < fast.size(); ++k)
        ASSERT_TRUE (fast[k]->resting) << names[k] << ": never rested";

    bool resized = false;
    for (int rested = 0; rested < c.restFor; rested += c.block)
    {
        if (c.resizeTo > 0.0f && ! resized && rested >= c.restFor / 2)
        {
            resized = true;
            setAll ([&c] (auto& late)
                    { late.setSizeFactor (c.resizeTo); });
            play (false);
            for (size_t k = 0; k < fast.size(); ++k)
                EXPECT_FALSE (fast[k]->resting) << names[k] << ": the rest outlived a resize";
            continue;
        }
        play (false);
    }

    if (c.resizeTo == 0.0f)
    {
        for (size_t k = 0; k < fast.size(); ++k)
        {
            // Without flush-to-zero a cross gain of 0.5 or more keeps the smallest
            // subnormals circulating for good: they are left when the rest begins.
            // Every ring is +0 once the rest has gone round it.
            if (! c.flushToZero && c.diffusion >= 0.5f)
                EXPECT_TRUE (crossHeldValues[k]) << names[k];
            for (int j = 0; j < velmora::dsp::latereverb_f::numCrossAllpasses; ++j)
                for (const auto* a : { &fast[k]->crossAllpassL[j], &fast[k]->crossAllpassR[j] })
                    for (int i = 0; i < a->capacity; ++i)
                        ASSERT_EQ (bitsOf (a->buffer[i]), 0u) << names[k] << ": cross all-pass " << j << " at " << i;
        }
    }

    if (c.plainTankAfter)
        setAll ([] (auto& late)
                { late.setReverbType (velmora::dsp::latereverb_f::plainTankType); });
    play (false, 0.5f);
    for (size_t k = 0; k < fast.size(); ++k)
        EXPECT_FALSE (fast[k]->resting) << names[k] << ": slept through the impulse";
    const int64_t end = frame + (int64_t) c.rate;
    while (frame < end)
        play (frame < end - (int64_t) (0.5f * c.rate));
    for (size_t k = 0; k < fast.size(); ++k)
        EXPECT_EQ (runs[k].failedFrame, -1) << names[k] << ": outside the floor from frame " << runs[k].failedFrame << " (rest from "
                                            << runs[k].tolerance.restFrame << ")";
}
} // namespace

// A rest across a resize, cross all-passes holding their circulating values,
// the modulation and jitter running through a long rest (the noise table is
// taken over several times in it) before the wake-up, and a wake-up as the
// plain tank.
TEST_F (LateReverbReference, RestsWithinTheFloorAndWakesInStep)
{
    const LateRestCase cases[] = {
        { "cross all-passes holding subnormals", 48000.0f, 0.8f, false, 64, 40000, 0.0f, false },
        { "long rest, flush to zero", 44100.0f, 0.5f, true, 512, 150000, 0.0f, false },
        { "long rest, 32 frames", 96000.0f, 0.3f, false, 32, 120000, 0.0f, false },
        { "resize at rest", 48000.0f, 0.5f, true, 128, 60000, 2.4f, false },
        { "shrink at rest, 22.05 kHz", 22050.0f, 0.6f, false, 37, 30000, 0.4f, false },
        { "wakes up as the plain tank", 48000.0f, 0.5f, true, 256, 50000, 0.0f, true },
    };
    for (const auto& c : cases)
        expectLateRest (c, tables);
}

// The early reflections alike: a resize while resting ends the rest, and the
// wake-up finds the tap lines and delays where the reference has them.
TEST_F (LateReverbReference, EarlyReflectionsRestAcrossAResize)
{
    ScopedFlushToZero flushToZero;
    std::vector<std::unique_ptr<velmora::dsp::earlyreflections_f>> fast;
    for (const auto& table : tables)
    {
        const UsingKernels use (table);
        fast.push_back (std::make_unique<velmora::dsp::earlyreflections_f>());
        fast.back()->setSampleRate (48000.0f);
    }
    velmora::reference::dsp::earlyreflections_f ref;
    ref.setSampleRate (48000.0f);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<RestRun> runs (tables.size());
    constexpr int block = 100;
    std::vector<float> inL (block), inR (block);
    int64_t frame = 0;
    const auto play = [&] (bool sounding)
    {
        for (int i = 0; i < block; ++i)
        {
            inL[(size_t) i] = sounding ? dist (rng) : 0.0f;
            inR[(size_t) i] = sounding ? dist (rng) : 0.0f;
        }
        runBlock (fast, ref, runs, tables, inL, inR, frame);
        frame += block;
    };
    while (frame < 9600)
        play (true);
    while (! allResting (fast) && frame < 480000)
        play (false);
    for (size_t k = 0; k < fast.size(); ++k)
        ASSERT_TRUE (fast[k]->resting) << tables[k].name << " kernels";
    for (float size : { 3.0f, 0.5f })
    {
        for (size_t k = 0; k < fast.size(); ++k)
        {
            const UsingKernels use (tables[k]);
            fast[k]->setSizeFactor (size);
        }
        ref.setSizeFactor (size);
        play (false);
        for (size_t k = 0; k < fast.size(); ++k)
            EXPECT_FALSE (fast[k]->resting) << size << ", " << tables[k].name << " kernels";
        while (! allResting (fast) && frame < 960000)
            play (false);
        for (size_t k = 0; k < fast.size(); ++k)
            EXPECT_TRUE (fast[k]->resting) << size << ", " << tables[k].name << " kernels";
    }
    while (frame < 1200000)
        play (frame % 48000 < 4800);
    for (size_t k = 0; k < fast.size(); ++k)
        EXPECT_EQ (runs[k].failedFrame, -1) << tables[k].name << " kernels: outside the floor from frame " << runs[k].failedFrame
                                            << " (rest from " << runs[k].tolerance.restFrame << ")";
}
