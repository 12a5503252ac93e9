#pragma once

#include "../dsp/KernelPaths.h"
#include "ParameterIds.h"
#include "RestTolerance.h"
#include "ReverbEngine.h"
#include "reference/ReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Drives the engine and its frozen reference through one script, block by block,
// and compares every output sample bit for bit. The reference is the
// straightforward form every faster or allocation-free engine must equal.
namespace velmora::testing
{
constexpr bool sameText (const char* a, const char* b) { return *a == *b && (*a == 0 || sameText (a + 1, b + 1)); }

constexpr int hostIndex (const char* id, int i = 0)
{
    return i == ParameterIds::count ? -1 : (sameText (ParameterIds::all[i], id) ? i : hostIndex (id, i + 1));
}

// The parameters' host indices, each value in the parameter's own unit: the
// order is the plug-in's list (ParameterIds::all).
inline constexpr int dryLevel = hostIndex (ParameterIds::dryLevel);
inline constexpr int earlyLevel = hostIndex (ParameterIds::earlyLevel);
inline constexpr int earlySendLevel = hostIndex (ParameterIds::earlySendLevel);
inline constexpr int lateLevel = hostIndex (ParameterIds::lateLevel);
inline constexpr int stereoWidth = hostIndex (ParameterIds::stereoWidth);
inline constexpr int earlyDamping = hostIndex (ParameterIds::earlyDamping);
inline constexpr int earlyRoomSize = hostIndex (ParameterIds::earlyRoomSize);
inline constexpr int lateDamping = hostIndex (ParameterIds::lateDamping);
inline constexpr int lateDiffusion = hostIndex (ParameterIds::lateDiffusion);
inline constexpr int latePredelay = hostIndex (ParameterIds::latePredelay);
inline constexpr int lateRoomSize = hostIndex (ParameterIds::lateRoomSize);
inline constexpr int lateDecay = hostIndex (ParameterIds::lateDecay);
inline constexpr int lateSpin = hostIndex (ParameterIds::lateSpin);
inline constexpr int lateWander = hostIndex (ParameterIds::lateWander);
inline constexpr int numParams = ParameterIds::count;
static_assert (numParams == 14, "setParam routes each of the fourteen");

template <typename Engine>
void setParam (Engine& e, int param, float v)
{
    switch (param)
    {
        case dryLevel:
            e.setDryLevel (v);
            break;
        case earlyLevel:
            e.setEarlyLevel (v);
            break;
        case earlySendLevel:
            e.setEarlySendLevel (v);
            break;
        case lateLevel:
            e.setLateLevel (v);
            break;
        case stereoWidth:
            e.setStereoWidth (v);
            break;
        case earlyDamping:
            e.setEarlyDamping (v);
            break;
        case earlyRoomSize:
            e.setEarlyRoomSize (v);
            break;
        case lateDamping:
            e.setLateDamping (v);
            break;
        case lateDiffusion:
            e.setLateDiffusion (v);
            break;
        case latePredelay:
            e.setLatePredelay (v);
            break;
        case lateRoomSize:
            e.setLateRoomSize (v);
            break;
        case lateDecay:
            e.setLateDecay (v);
            break;
        case lateSpin:
            e.setLateSpin (v);
            break;
        case lateWander:
            e.setLateWander (v);
            break;
        default:
            break;
    }
}

struct ParamChange
{
    int64_t atFrame; // posted before the first block that starts at or after this frame
    int param;
    float value;
};

struct RateChange
{
    int64_t atFrame; // as a host re-prepares the processor
    float sampleRate;
};

struct Script
{
    float sampleRate = 48000.0f;
    std::vector<int> blockSizes { 512 }; // cycled; 0 is a block that carries no audio
    int64_t frames = 48000;
    std::function<void (int64_t frame, float& left, float& right)> signal;
    std::vector<std::pair<int, float>> initial; // posted before the first block
    std::vector<ParamChange> changes; // in frame order
    std::vector<RateChange> rateChanges; // in frame order
    bool inPlace = false;
    // Called after every block for each engine under test (`table`: its index in
    // the tables compared), with the frame the block ended at.
    std::function<void (size_t table, const ReverbEngine& engine, int64_t endFrame)> inspect;
    // Checked after every block (after inspect): true ends the script there.
    std::function<bool (int64_t endFrame)> finished;
};

// The samples outside the rest's tolerance (RestTolerance.h), the first of
// either reverberator's rests counting.
struct Mismatch
{
    int64_t frame = -1; // -1: every sample equal, or within the floor after a rest
    int channel = 0;
    float got = 0.0f;
    float expected = 0.0f;
    int64_t differing = 0; // samples that differ in all
    int64_t restFrame = -1; // first frame of the block in which a rest first began
    double largestAfterRest = 0.0; // largest difference from there on
    bool otherTable = false; // the late reverberator ran a table other than the one asked for
};

template <typename Engine>
struct ScriptRunner
{
    Engine engine;
    std::vector<float> outL, outR;

    void start (const Script& s)
    {
        engine.setSampleRate (s.sampleRate);
        for (const auto& [param, value] : s.initial)
            setParam (engine, param, value);
    }

    void block (const Script& s, const std::vector<float>& inL, const std::vector<float>& inR, int n)
    {
        outL.resize ((size_t) n);
        outR.resize ((size_t) n);
        if (s.inPlace)
        {
            std::copy (inL.begin(), inL.begin() + n, outL.begin());
            std::copy (inR.begin(), inR.begin() + n, outR.begin());
            engine.process (outL.data(), outR.data(), outL.data(), outR.data(), n);
        }
        else
        {
            engine.process (inL.data(), inR.data(), outL.data(), outR.data(), n);
        }
    }
};

// One engine per kernel table, run in lockstep beside a single reference, so the
// reference renders once for all tables; each table's result on its own.
// Every call into an engine holds its table: a reverberator takes one whenever
// it is prepared. The engines are large (work buffers held inline): they live
// on the heap.
inline std::vector<Mismatch> compareWithReference (const Script& s, const std::vector<KernelTable>& tables)
{
    struct UnderTest
    {
        std::unique_ptr<ScriptRunner<ReverbEngine>> runner;
        velmora::test::RestTolerance tolerance;
        Mismatch result;
    };
    std::vector<UnderTest> fast (tables.size());
    for (size_t k = 0; k < tables.size(); ++k)
    {
        const UsingKernels use (tables[k]);
        fast[k].runner = std::make_unique<ScriptRunner<ReverbEngine>>();
        fast[k].runner->start (s);
    }
    auto ref = std::make_unique<ScriptRunner<velmora::reference::ReverbEngine>>();
    ref->start (s);

    std::vector<float> inL, inR;
    size_t nextChange = 0, nextRate = 0, nextBlock = 0;
    for (int64_t frame = 0; frame < s.frames;)
    {
        while (nextRate < s.rateChanges.size() && s.rateChanges[nextRate].atFrame <= frame)
        {
            const float rate = s.rateChanges[nextRate++].sampleRate;
            for (size_t k = 0; k < tables.size(); ++k)
            {
                const UsingKernels use (tables[k]);
                fast[k].runner->engine.setSampleRate (rate);
            }
            ref->engine.setSampleRate (rate);
        }
        while (nextChange < s.changes.size() && s.changes[nextChange].atFrame <= frame)
        {
            const auto& c = s.changes[nextChange++];
            for (size_t k = 0; k < tables.size(); ++k)
            {
                const UsingKernels use (tables[k]);
                setParam (fast[k].runner->engine, c.param, c.value);
            }
            setParam (ref->engine, c.param, c.value);
        }

        const int size = s.blockSizes[nextBlock++ % s.blockSizes.size()];
        const int n = (int) std::min<int64_t> (size, s.frames - frame);
        inL.resize ((size_t) n);
        inR.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
            s.signal (frame + i, inL[(size_t) i], inR[(size_t) i]);

        for (size_t k = 0; k < tables.size(); ++k)
        {
            const UsingKernels use (tables[k]);
            auto& engine = fast[k].runner->engine;
            const int restsBefore = engine.early.restsBegun + engine.late.restsBegun;
            fast[k].runner->block (s, inL, inR, n);
            fast[k].tolerance.blockRan (frame, engine.early.restsBegun + engine.late.restsBegun != restsBefore);
            if (engine.late.kernels != tables[k].kernels)
                fast[k].result.otherTable = true;
        }
        ref->block (s, inL, inR, n);
        if (s.inspect)
            for (size_t k = 0; k < tables.size(); ++k)
                s.inspect (k, fast[k].runner->engine, frame + n);

        for (auto& f : fast)
        {
            for (int i = 0; i < n; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float got = ch == 0 ? f.runner->outL[(size_t) i] : f.runner->outR[(size_t) i];
                    const float expected = ch == 0 ? ref->outL[(size_t) i] : ref->outR[(size_t) i];
                    if (f.tolerance.accepts (got, expected))
                        continue;
                    if (f.result.frame < 0)
                    {
                        f.result.frame = frame + i;
                        f.result.channel = ch;
                        f.result.got = got;
                        f.result.expected = expected;
                    }
                    ++f.result.differing;
                }
            }
        }
        frame += n;
        if (s.finished && s.finished (frame))
            break;
    }

    std::vector<Mismatch> results;
    for (auto& f : fast)
    {
        f.result.restFrame = f.tolerance.restFrame;
        f.result.largestAfterRest = f.tolerance.largestAfterRest;
        results.push_back (f.result);
    }
    return results;
}
} // namespace velmora::testing
