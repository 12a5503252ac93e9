// The engine against its frozen reference: every output sample bit for bit,
// across presets, rates, host block sizes, automation and non-finite input.

#include "../dsp/KernelPaths.h"
#include "EngineComparison.h"
#include "ParameterIds.h"
#include "ParameterSpecs.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace
{
using namespace velmora::testing;

// Pure functions of the frame: both engines call the signal independently.
uint32_t hash (uint64_t x) noexcept
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return (uint32_t) x;
}

float noiseAt (int64_t frame, int channel) noexcept
{
    return (float) (hash ((uint64_t) frame * 2u + (uint64_t) channel) >> 8) / 8388608.0f - 1.0f;
}

void noise (int64_t frame, float& l, float& r)
{
    l = 0.5f * noiseAt (frame, 0);
    r = 0.5f * noiseAt (frame, 1);
}

void impulses (int64_t frame, float& l, float& r)
{
    l = frame % 24000 == 0 ? 1.0f : 0.0f;
    r = frame % 24000 == 12000 ? -0.7f : 0.0f;
}

// Bursts of decaying tones and noise with silences of several lengths, so the
// output falls to exact silence and wakes up again.
void bursts (int64_t frame, float& l, float& r)
{
    static constexpr int64_t period = 90000;
    const int64_t t = frame % period;
    const int64_t cycle = frame / period;
    const int64_t burstLength = 6000 + 4000 * (cycle % 3);
    if (t >= burstLength)
    {
        l = r = 0.0f;
        return;
    }
    const float envelope = std::exp (-(float) t / 2500.0f);
    const float tone = std::sin ((float) t * (0.03f + 0.01f * (float) (cycle % 4)));
    l = envelope * (0.6f * tone + 0.2f * noiseAt (frame, 0));
    r = envelope * (0.5f * tone + 0.2f * noiseAt (frame, 1));
}

// Noise with a burst of NaN and infinities in the middle.
void noiseWithNonFinite (int64_t frame, float& l, float& r)
{
    noise (frame, l, r);
    if (frame >= 20000 && frame < 20300)
    {
        l = frame % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        r = frame % 2 == 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    }
}

// The parameters' ranges, in host order: the table the plug-in builds its parameters from.
const ParameterSpec* const ranges = parameterSpecs;

// Every parameter of a factory entry, in its own unit, read back from the processor.
std::vector<std::pair<int, float>> presetValues (int index)
{
    ReverbAudioProcessor processor;
    processor.getPresetManager().loadPreset (index);
    std::vector<std::pair<int, float>> values;
    for (int p = 0; p < numParams; ++p)
        values.emplace_back (p, processor.getParameterState().getRawParameterValue (ParameterIds::all[p])->load());
    return values;
}

// Random steps of random parameters every few blocks; room sizes and the
// predelay move often, since they rebuild lines.
std::vector<ParamChange> automation (int64_t frames, int64_t every, uint64_t seed)
{
    std::vector<ParamChange> changes;
    uint64_t n = 0;
    for (int64_t f = every; f < frames; f += every)
    {
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t h = hash (seed * 7919u + n++);
            const int param = k == 0 ? (int) (h % numParams) : (k == 1 ? (h % 2 ? lateRoomSize : earlyRoomSize) : latePredelay);
            const auto& r = ranges[param];
            const float u = (float) (hash (h) >> 8) / 16777216.0f;
            const float value = r.start + std::round (u * (r.end - r.start) / r.step) * r.step;
            changes.push_back ({ f, param, value });
        }
    }
    return changes;
}

// Room sizes and predelay moved before every block, as dense automation sends
// them, with the ends of their ranges now and then; every presetEvery blocks a
// preset switch moves all fourteen parameters at once, both sizes and the
// predelay among them.
std::vector<ParamChange> denseSizeAutomation (int64_t frames, int block, int presetEvery, uint64_t seed)
{
    static const std::vector<std::vector<std::pair<int, float>>> presets = { presetValues (0), presetValues (9), presetValues (19), presetValues (33), presetValues (34) };
    std::vector<ParamChange> changes;
    uint64_t n = 0;
    int64_t blockIndex = 0;
    for (int64_t f = block; f < frames; f += block, ++blockIndex)
    {
        if (presetEvery > 0 && blockIndex % presetEvery == presetEvery - 1)
        {
            for (const auto& [param, value] : presets[(size_t) (hash (seed + n++) % presets.size())])
                changes.push_back ({ f, param, value });
            continue;
        }
        for (int param : { earlyRoomSize, lateRoomSize, latePredelay })
        {
            const uint32_t h = hash (seed * 7919u + n++);
            const auto& r = ranges[param];
            const float u = h % 13 == 0 ? 1.0f : (h % 17 == 0 ? 0.0f : (float) (hash (h) >> 8) / 16777216.0f);
            changes.push_back ({ f, param, r.start + std::round (u * (r.end - r.start) / r.step) * r.step });
        }
    }
    return changes;
}

// Every table's result, each failure naming its table.
std::vector<Mismatch> expectIdentical (const Script& script, const std::vector<KernelTable>& tables, const std::string& name)
{
    const std::vector<Mismatch> results = compareWithReference (script, tables);
    for (size_t k = 0; k < tables.size(); ++k)
    {
        const Mismatch& m = results[k];
        EXPECT_EQ (m.frame, -1) << name << ", " << tables[k].name << " kernels: first difference at frame " << m.frame << " channel "
                                << m.channel << ", got " << m.got << " expected " << m.expected << "; " << m.differing
                                << " samples differ (first rest in the block from frame " << m.restFrame << ")";
        EXPECT_FALSE (m.otherTable) << name << ": the late reverberator left the " << tables[k].name << " kernels";
    }
    return results;
}
} // namespace

// Each case on the baseline kernels and on the widest ones this processor has,
// one engine per table beside a single reference.
class ReferenceEquivalence : public velmora::testing::EveryKernelTable
{
};
class ReferenceEquivalenceSlow : public velmora::testing::EveryKernelTable
{
};

TEST_F (ReferenceEquivalence, EveryFactoryPresetOnBurstsWithSilences)
{
    const int count = ReverbAudioProcessor().getPresetManager().getNumPresets();
    for (int index = 0; index < count; ++index)
    {
        Script s;
        s.sampleRate = 48000.0f;
        s.blockSizes = { 512 };
        s.frames = 200000;
        s.signal = bursts;
        s.initial = presetValues (index);
        expectIdentical (s, tables, "preset " + std::to_string (index));
    }
}

TEST_F (ReferenceEquivalence, RatesAndBlockSizesWithAutomation)
{
    struct Case
    {
        float rate;
        std::vector<int> blocks;
        bool inPlace;
    };
    const Case cases[] = {
        { 44100.0f, { 1 }, false },
        { 48000.0f, { 32 }, true },
        { 48000.0f, { 511, 512, 513 }, false },
        { 96000.0f, { 64 }, false },
        { 192000.0f, { 4096, 0, 17 }, true },
        { 22050.0f, { 512 }, false },
    };
    for (const auto& c : cases)
    {
        Script s;
        s.sampleRate = c.rate;
        s.blockSizes = c.blocks;
        s.inPlace = c.inPlace;
        s.frames = 60000;
        s.signal = noiseWithNonFinite;
        s.initial = presetValues (0);
        s.changes = automation (s.frames, 4000, (uint64_t) c.rate);
        expectIdentical (s, tables, "rate " + std::to_string ((int) c.rate) + " block " + std::to_string (c.blocks[0]));
    }
}

TEST_F (ReferenceEquivalence, DenseSizeAndPredelayAutomationAndPresetSwitches)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (int block : { 32, 64, 512 })
        {
            Script s;
            s.sampleRate = rate;
            s.blockSizes = { block };
            s.frames = 6144;
            s.signal = noise;
            s.initial = presetValues (19);
            s.changes = denseSizeAutomation (s.frames, block, 5, (uint64_t) rate + (uint64_t) block);
            expectIdentical (s, tables, "dense, rate " + std::to_string ((int) rate) + " block " + std::to_string (block));
        }
    }
}

TEST_F (ReferenceEquivalence, RateChangesBetweenBlocks)
{
    Script s;
    s.blockSizes = { 256 };
    s.frames = 120000;
    s.signal = impulses;
    s.initial = presetValues (19);
    s.rateChanges = { { 30000, 96000.0f }, { 60000, 44100.0f }, { 90000, 192000.0f } };
    s.changes = automation (s.frames, 7000, 3);
    expectIdentical (s, tables, "rate changes");
}

// Long runs over the full matrix of rates and block sizes: kept out of the
// sanitizer pass.
TEST_F (ReferenceEquivalenceSlow, FullMatrixOfRatesAndBlockSizes)
{
    const float rates[] = { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f };
    const int blocks[] = { 1, 32, 64, 511, 512, 513, 4096 };
    const int presets[] = { 0, 9, 19, 33, 34 };
    int caseNumber = 0;
    for (float rate : rates)
    {
        for (int block : blocks)
        {
            const int preset = presets[caseNumber++ % std::size (presets)];
            Script s;
            s.sampleRate = rate;
            s.blockSizes = { block };
            s.frames = (int64_t) (rate * 4.0f);
            s.signal = caseNumber % 2 ? bursts : noiseWithNonFinite;
            s.initial = presetValues (preset);
            s.changes = automation (s.frames, (int64_t) (rate * 0.1f), (uint64_t) caseNumber);
            expectIdentical (s, tables, "rate " + std::to_string ((int) rate) + " block " + std::to_string (block) + " preset " + std::to_string (preset));
        }
    }
}

// Long enough for the lines to fill and the changed lengths to be heard
// through several passes of every line.
TEST_F (ReferenceEquivalenceSlow, DenseSizeAndPredelayAutomationAndPresetSwitches)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (int block : { 32, 64, 512 })
        {
            for (int every : { 1, 8, 64 })
            {
                Script s;
                s.sampleRate = rate;
                s.blockSizes = { block };
                s.frames = (int64_t) rate;
                s.signal = every == 8 ? bursts : noise;
                s.initial = presetValues (34);
                // every: blocks between changes; a preset switch every fourth change.
                s.changes = denseSizeAutomation (s.frames, block * every, 4, (uint64_t) (rate + (float) block + (float) every));
                expectIdentical (s, tables, "dense, rate " + std::to_string ((int) rate) + " block " + std::to_string (block) + " every " + std::to_string (every));
            }
        }
    }
}

TEST_F (ReferenceEquivalenceSlow, OneMinuteOfEachSignal)
{
    const std::pair<const char*, void (*) (int64_t, float&, float&)> signals[] = {
        { "noise", noise },
        { "impulses", impulses },
        { "bursts", bursts },
        { "non-finite", noiseWithNonFinite }
    };
    for (const auto& [name, signal] : signals)
    {
        Script s;
        s.sampleRate = 48000.0f;
        s.blockSizes = { 512 };
        s.frames = 48000 * 60;
        s.signal = signal;
        s.initial = presetValues (34);
        s.changes = automation (s.frames, 48000, 11);
        expectIdentical (s, tables, name);
    }
}

namespace
{
// A burst of noise, then silence past the point where every state is exact
// +0, one impulse at `wake`, a burst, and silence again: the idle path must
// take over, wake on the exact sample and rest again.
struct RestCase
{
    const char* name;
    int preset;
    float rate;
    std::vector<int> blocks;
    int64_t wake;
    int64_t frames;
    std::vector<ParamChange> changes; // while resting: a resize must end the rest
};

struct RestRecord
{
    int64_t firstRest = -1; // end of the first block after which both reverberators rest
    bool restingAfterWake = false;
    bool restedAgain = false;
};

void expectRestAndWake (const RestCase& c, const std::vector<KernelTable>& tables)
{
    // Each engine under test on its own: they rest on their own state.
    std::vector<RestRecord> records (tables.size());
    Script s;
    s.sampleRate = c.rate;
    s.blockSizes = c.blocks;
    s.frames = c.frames;
    s.initial = presetValues (c.preset);
    s.changes = c.changes;
    const int64_t burst = (int64_t) (c.rate * 0.25f);
    const int64_t wake = c.wake;
    s.signal = [burst, wake] (int64_t frame, float& l, float& r)
    {
        l = r = 0.0f;
        if (frame < burst || (frame >= wake + 2000 && frame < wake + 2000 + burst))
            noise (frame, l, r);
        else if (frame == wake)
            l = 0.25f;
    };
    s.inspect = [&records, wake] (size_t table, const ReverbEngine& e, int64_t end)
    {
        RestRecord& record = records[table];
        const bool resting = e.early.resting && e.late.resting;
        if (resting && record.firstRest < 0)
            record.firstRest = end;
        if (end > wake && end <= wake + 2000 && e.late.resting)
            record.restingAfterWake = true;
        if (end > wake + 2000 && resting)
            record.restedAgain = true;
    };

    expectIdentical (s, tables, c.name);
    for (size_t k = 0; k < tables.size(); ++k)
    {
        const RestRecord& record = records[k];
        const std::string name = std::string (c.name) + ", " + tables[k].name + " kernels";
        EXPECT_GT (record.firstRest, 0) << name << ": never rested";
        EXPECT_LT (record.firstRest, c.wake) << name << ": rested only after the wake-up";
        EXPECT_FALSE (record.restingAfterWake) << name << ": still resting after the impulse";
        EXPECT_TRUE (record.restedAgain) << name << ": did not rest again";
    }
}
} // namespace

// The small room reaches exact silence soonest (about ten seconds).
TEST_F (ReferenceEquivalence, SilenceRestsAndWakesOnTheExactSample)
{
    expectRestAndWake ({ "small room, 48 kHz, 37-frame blocks",
                         1,
                         48000.0f,
                         { 37 },
                         560003,
                         1150000,
                         { { 500000, stereoWidth, 70.0f }, { 530000, lateDamping, 5000.0f } } },
                       tables);
}

TEST_F (ReferenceEquivalenceSlow, SilenceRestsAndWakesAcrossPresetsAndBlocks)
{
    const RestCase cases[] = {
        { "small room, 48 kHz, 512, room sizes moved at rest", 1, 48000.0f, { 512 }, 600001, 1300000, { { 540000, lateRoomSize, 40.0f }, { 560000, earlyRoomSize, 60.0f } } },
        { "small room, 44.1 kHz, mixed blocks", 1, 44100.0f, { 1, 511, 4096, 0, 33 }, 550017, 1100000, { { 500000, latePredelay, 40.0f } } },
        { "default, 48 kHz, 32", 0, 48000.0f, { 32 }, 1000001, 1900000, { { 900000, lateDiffusion, 80.0f } } },
        { "small room (dark), 48 kHz, 513", 3, 48000.0f, { 513 }, 700001, 1400000, {} },
    };
    for (const auto& c : cases)
        expectRestAndWake (c, tables);
}

// Hosts run the plug-in with denormals flushed and treated as zero: the same
// arithmetic, other results. Both engines under that mode, over a decaying
// tail and a wake-up.
TEST_F (ReferenceEquivalence, UnderFlushToZero)
{
    juce::ScopedNoDenormals flushToZero;
    for (int preset : { 0, 28 })
    {
        Script s;
        s.sampleRate = 48000.0f;
        s.blockSizes = { 512, 64 };
        s.frames = 150000;
        s.signal = bursts;
        s.initial = presetValues (preset);
        s.changes = automation (s.frames, 9000, 5);
        expectIdentical (s, tables, "flush to zero, preset " + std::to_string (preset));
    }
}

namespace
{
// A quarter second of noise, silence until both reverberators rest, an
// impulse some way into the rest, a burst, and a second of silence: identical
// to the reference up to the block in which the first rest begins, within the
// floor from there on (compareWithReference), the rest really taken, and the
// impulse waking both reverberators on its own sample.
struct FloorRestCase
{
    int preset;
    float rate;
    bool flushToZero;
    int block;
};

void expectRestWithinTheFloor (const FloorRestCase& c, const std::vector<KernelTable>& tables)
{
    const std::string name = "preset " + std::to_string (c.preset) + ", " + std::to_string ((int) c.rate) + " Hz, block "
                             + std::to_string (c.block) + (c.flushToZero ? ", flush to zero" : "");
    std::optional<juce::ScopedNoDenormals> flushToZero;
    if (c.flushToZero)
        flushToZero.emplace();

    static constexpr int64_t notYet = std::numeric_limits<int64_t>::max();
    // The engines under test rest on their own state; the impulse comes once
    // every one of them rests, so each is seen to rest and to wake.
    struct Progress
    {
        int64_t wake = notYet;
        std::vector<int64_t> rested; // end of the block after which each engine first rested
        std::vector<bool> awake;
    };
    auto progress = std::make_shared<Progress>();
    progress->rested.assign (tables.size(), notYet);
    progress->awake.assign (tables.size(), true);
    const auto burst = (int64_t) (c.rate * 0.25f);
    // Not always on a block boundary, at a different distance into the rest for each case.
    const int64_t wakeDelay = 1000 + (c.preset * 131 + c.block) % 700;

    Script s;
    s.sampleRate = c.rate;
    s.blockSizes = { c.block };
    s.frames = (int64_t) (c.rate * 700.0f);
    s.initial = presetValues (c.preset);
    s.signal = [progress, burst] (int64_t frame, float& l, float& r)
    {
        l = r = 0.0f;
        const int64_t w = progress->wake;
        const bool woken = w != notYet; // no sum with the "not yet" mark
        if (frame < burst || (woken && frame >= w + 2000 && frame < w + 2000 + burst))
            noise (frame, l, r);
        else if (frame == w)
            l = 0.25f;
    };
    s.inspect = [progress, wakeDelay, &c] (size_t table, const ReverbEngine& e, int64_t end)
    {
        if (progress->rested[table] == notYet && e.early.resting && e.late.resting)
            progress->rested[table] = end;
        if (progress->wake == notYet
            && std::none_of (progress->rested.begin(), progress->rested.end(), [] (int64_t r)
                             { return r == notYet; }))
            progress->wake = end + wakeDelay;
        if (progress->wake < end && end <= progress->wake + c.block && (e.early.resting || e.late.resting))
            progress->awake[table] = false;
    };
    s.finished = [progress, burst, &c] (int64_t end)
    { return progress->wake < notYet && end > progress->wake + 2000 + burst + (int64_t) c.rate; };

    const std::vector<Mismatch> results = expectIdentical (s, tables, name);
    for (size_t k = 0; k < tables.size(); ++k)
    {
        const std::string on = name + ", " + tables[k].name + " kernels";
        EXPECT_GE (results[k].restFrame, 0) << on << ": never rested";
        EXPECT_LT (progress->rested[k], notYet) << on << ": the late reverberator never rested";
        EXPECT_TRUE (progress->awake[k]) << on << ": still resting after the impulse";
    }
}
} // namespace

TEST_F (ReferenceEquivalence, RestsWithinTheFloorWithAndWithoutFlushToZero)
{
    const FloorRestCase cases[] = {
        { 1, 48000.0f, true, 37 },
        { 1, 48000.0f, false, 512 },
        { 1, 22050.0f, true, 64 },
        { 3, 32000.0f, true, 32 },
    };
    for (const auto& c : cases)
        expectRestWithinTheFloor (c, tables);
}

// Every factory preset at 48 kHz, and every rate at a short, a long and the
// shimmering preset, with flush-to-zero and without: one test each, so the
// two halves of this longest proof can run side by side.
class ReferenceEquivalenceSlowRests : public velmora::testing::EveryKernelTable
    , public ::testing::WithParamInterface<bool>
{
};
INSTANTIATE_TEST_SUITE_P (Denormals,
                          ReferenceEquivalenceSlowRests,
                          ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return info.param ? "flushedToZero" : "kept"; });

TEST_P (ReferenceEquivalenceSlowRests, WithinTheFloorAtEveryPresetAndRate)
{
    const bool flushToZero = GetParam();
    const int count = ReverbAudioProcessor().getPresetManager().getNumPresets();
    std::vector<FloorRestCase> cases;
    for (int preset = 0; preset < count; ++preset)
        cases.push_back ({ preset, 48000.0f, flushToZero, preset % 2 == 0 ? 512 : 32 });
    for (float rate : { 22050.0f, 32000.0f, 44100.0f, 192000.0f })
        for (int preset : { 1, 29, 33 })
            cases.push_back ({ preset, rate, flushToZero, rate < 40000.0f ? 64 : 513 });
    for (const auto& c : cases)
        expectRestWithinTheFloor (c, tables);
}
