#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

// The processor's block path and its reverberators, each timed against the
// framework's juce::Reverb (the engine behind juce::dsp::Reverb) in the same
// run: every case reports `xJuce`, its cost over the framework reverb's on
// the same frames, block size and rate, timed interleaved so a busy machine
// moves both figures alike.
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void fillNoise (juce::AudioBuffer<float>& buffer, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}

// Stereo, room size 0.5, damping 0.5, wet 0.33, dry 0.4, width 1: the
// framework's defaults, in place on a copy of the noise.
struct FrameworkReverb
{
    juce::Reverb reverb;
    juce::AudioBuffer<float> input, buffer;

    FrameworkReverb (double rate, int block)
        : input (2, block), buffer (2, block)
    {
        juce::Reverb::Parameters p;
        p.roomSize = 0.5f;
        p.damping = 0.5f;
        p.wetLevel = 0.33f;
        p.dryLevel = 0.4f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
        reverb.setSampleRate (rate);
        fillNoise (input, 7);
    }

    double timeOneBlock()
    {
        buffer.makeCopyOf (input, true);
        const auto start = Clock::now();
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
        const double seconds = secondsSince (start);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return seconds;
    }
};

// Runs `timeOneBlock` (which returns the seconds of the Velmora work only) and
// one framework block per iteration; reports the Velmora time and the ratio.
template <typename TimeOneBlock>
void runAgainstFramework (benchmark::State& state, double rate, int block, TimeOneBlock&& timeOneBlock)
{
    FrameworkReverb framework (rate, block);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        const double t = timeOneBlock();
        ours += t;
        theirs += framework.timeOneBlock();
        state.SetIterationTime (t);
    }
    state.counters["xJuce"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["nsPerFrame"] = benchmark::Counter (ours * 1e9 / ((double) state.iterations() * block));
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
}

int presetIndex (ReverbAudioProcessor& processor, const juce::String& name)
{
    auto& presets = processor.getPresetManager();
    for (int i = 0; i < presets.getNumPresets(); ++i)
        if (presets.getPresetName (i) == name)
            return i;
    return 0;
}

const char* const presetNames[] = { "Default (Medium Room)", "Large Room", "Shimmer", "Long Reverb (30s)" };

// A processor at `rate` with one factory preset, settled by one block so the
// deferred room sizes and predelay are applied outside the timing.
struct PreparedProcessor
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ReverbAudioProcessor processor;
    juce::AudioBuffer<float> input, buffer;
    juce::MidiBuffer midi;

    PreparedProcessor (const juce::String& preset, double rate, int block)
        : input (2, block), buffer (2, block)
    {
        processor.getPresetManager().loadPreset (presetIndex (processor, preset));
        processor.prepareToPlay (rate, block);
        fillNoise (input, 1);
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
    }

    double timeOneBlock()
    {
        buffer.makeCopyOf (input, true);
        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const double seconds = secondsSince (start);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return seconds;
    }
};

// The whole plug-in, noise in: preset, rate and host block size.
void processBlock (benchmark::State& state)
{
    const char* preset = presetNames[state.range (0)];
    const auto rate = (double) state.range (1);
    const int block = (int) state.range (2);
    state.SetLabel (preset);

    PreparedProcessor p (preset, rate, block);
    runAgainstFramework (state, rate, block, [&]
                         { return p.timeOneBlock(); });
}

void processBlockArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "preset", "rate", "block" });
    for (int preset = 0; preset < (int) std::size (presetNames); ++preset)
        for (int rate : { 44100, 48000, 96000 })
            for (int block : { 32, 512, 4096 })
                b->Args ({ preset, rate, block });
}

// Every factory entry at 48 kHz and 512-frame blocks, by list index.
void processBlockEveryPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::String name = ReverbAudioProcessor().getPresetManager().getPresetName ((int) state.range (0));
    state.SetLabel (name.toStdString());
    PreparedProcessor p (name, 48000.0, 512);
    runAgainstFramework (state, 48000.0, 512, [&]
                         { return p.timeOneBlock(); });
}

// Automation of the settings that take effect at once, as a host sends it.
void processBlockAutomated (benchmark::State& state)
{
    PreparedProcessor p (presetNames[0], 48000.0, 512);
    float decay = 0.5f;
    runAgainstFramework (state, 48000.0, 512, [&]
                         {
        decay = decay > 5.0f ? 0.5f : decay + 0.01f;
        const auto start = Clock::now();
        p.processor.parameterChanged (ParameterIds::lateDecay, decay);
        p.processor.parameterChanged (ParameterIds::lateDamping, 2000.0f + decay * 100.0f);
        p.processor.parameterChanged (ParameterIds::dryLevel, decay * 10.0f);
        const double posting = secondsSince (start);
        return posting + p.timeOneBlock(); });
}

// The plug-in after a second of noise and two minutes of silence, default
// preset, under the processor's flush-to-zero mode: what a host pays for a
// silent track (both reverberators at rest).
void processBlockSilent (benchmark::State& state)
{
    const int block = (int) state.range (0);
    PreparedProcessor p (presetNames[0], 48000.0, block);
    for (int i = 0; i < 48000 / block; ++i)
        p.timeOneBlock();
    p.input.clear();
    for (int i = 0; i < 120 * 48000 / block; ++i)
        p.timeOneBlock();
    runAgainstFramework (state, 48000.0, block, [&]
                         { return p.timeOneBlock(); });
}

// Every block of a silent stretch through the processor (flush-to-zero on), the
// default preset after a second of noise: from the input stopping until the
// rest begins (the quiet check and its scan run in these blocks), and the
// first second of the rest (which zeroes the lines as its writes reach them).
// The stretch is the same block for block in every run: it runs three times
// and each block counts with its fastest time, so a block another job on the
// machine delayed does not pass for a slow one.
//   median_us      median block before the rest
//   p90_us, max_us 90th percentile and worst block before the rest
//   rest_max_us    worst block of the rest's first second, its first included
//   rest_median_us median block of that second
//   to_rest_s      seconds from the input stopping to the rest
// One iteration per case; run pinned to one core (taskset -c N).
double percentileOf (std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[std::min (v.size() - 1, (size_t) (p * (double) (v.size() - 1) + 0.5))];
}

void silentStretch (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const int block = (int) state.range (1);
    for (auto _ : state)
    {
        std::vector<double> before, resting;
        double toRest = 0.0;
        for (int run = 0; run < 3; ++run)
        {
            PreparedProcessor p (presetNames[0], rate, block);
            for (int i = 0; i < (int) rate / block; ++i)
                p.timeOneBlock();
            p.input.clear();
            const auto& engine = p.processor.getEngine();
            size_t n = 0;
            const auto keep = [run] (std::vector<double>& v, size_t i, double t)
            {
                if (run == 0)
                    v.push_back (t);
                else if (i < v.size())
                    v[i] = std::min (v[i], t);
            };
            while (! (engine.early.resting && engine.late.resting) && n < (size_t) (60.0 * rate / block))
                keep (before, n++, p.timeOneBlock() * 1e6);
            toRest = (double) n * block / rate;
            for (size_t i = 0; i < (size_t) rate / (size_t) block; ++i)
                keep (resting, i, p.timeOneBlock() * 1e6);
        }
        state.SetIterationTime (1e-6 * percentileOf (before, 0.5));
        state.counters["median_us"] = percentileOf (before, 0.5);
        state.counters["p90_us"] = percentileOf (before, 0.9);
        state.counters["max_us"] = percentileOf (before, 1.0);
        state.counters["rest_max_us"] = percentileOf (resting, 1.0);
        state.counters["rest_median_us"] = percentileOf (resting, 0.5);
        state.counters["to_rest_s"] = toRest;
    }
}

std::vector<float> noiseVector (int length, unsigned seed);

// The engine alone, called without the processor's flush-to-zero mode.
void engineSilent (benchmark::State& state)
{
    const int block = (int) state.range (0);
    auto engine = std::make_unique<ReverbEngine>();
    engine->setSampleRate (48000.0f);
    std::vector<float> inL = noiseVector (block, 1), inR = noiseVector (block, 2), outL ((size_t) block), outR ((size_t) block);
    for (int i = 0; i < 48000 / block; ++i)
        engine->process (inL.data(), inR.data(), outL.data(), outR.data(), block);
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);
    for (int i = 0; i < 60 * 48000 / block; ++i)
        engine->process (inL.data(), inR.data(), outL.data(), outR.data(), block);

    runAgainstFramework (state, 48000.0, block, [&]
                         {
        const auto start = Clock::now();
        engine->process (inL.data(), inR.data(), outL.data(), outR.data(), block);
        const double seconds = secondsSince (start);
        benchmark::DoNotOptimize (outL.data());
        return seconds; });
    state.counters["resting"] = engine->early.resting && engine->late.resting ? 1.0 : 0.0;
}

// The reverberators alone, as the engine runs them at the default preset:
// 48 kHz, one 512-frame slice per call, noise in.
template <typename Reverberator>
double timeSlice (Reverberator& r, const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL, std::vector<float>& outR)
{
    const auto start = Clock::now();
    r.process (inL.data(), inR.data(), outL.data(), outR.data(), (int) inL.size());
    const double seconds = secondsSince (start);
    benchmark::DoNotOptimize (outL.data());
    benchmark::DoNotOptimize (outR.data());
    return seconds;
}

std::vector<float> noiseVector (int length, unsigned seed)
{
    std::vector<float> v ((size_t) length);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (float& x : v)
        x = dist (rng);
    return v;
}

void earlyReflections (benchmark::State& state)
{
    constexpr int slice = ReverbEngine::maxSliceSamples;
    PreparedProcessor p (presetNames[0], 48000.0, slice);
    auto& early = p.processor.getEngine().early;
    const auto inL = noiseVector (slice, 1), inR = noiseVector (slice, 2);
    std::vector<float> outL (slice), outR (slice);
    runAgainstFramework (state, 48000.0, slice, [&]
                         { return timeSlice (early, inL, inR, outL, outR); });
}

void lateReverb (benchmark::State& state)
{
    constexpr int slice = ReverbEngine::maxSliceSamples;
    PreparedProcessor p (presetNames[0], 48000.0, slice);
    auto& late = p.processor.getEngine().late;
    late.setReverbType ((int) state.range (0));
    const auto inL = noiseVector (slice, 1), inR = noiseVector (slice, 2);
    std::vector<float> outL (slice), outR (slice);
    runAgainstFramework (state, 48000.0, slice, [&]
                         { return timeSlice (late, inL, inR, outL, outR); });
}

// Heap the whole instance holds once prepared, with both room sizes at their
// largest; `bytes` is the figure (the time is the preparation's).
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void memoryPerInstance (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const bool largest = state.range (1) != 0;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    double bytes = 0.0;
    for (auto _ : state)
    {
        const size_t before = heapInUse();
        {
            auto processor = std::make_unique<ReverbAudioProcessor>();
            if (largest)
            {
                processor->getParameterState().getParameter (ParameterIds::earlyRoomSize)->setValueNotifyingHost (1.0f);
                processor->getParameterState().getParameter (ParameterIds::lateRoomSize)->setValueNotifyingHost (1.0f);
            }
            processor->prepareToPlay (rate, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            bytes = (double) (heapInUse() - before);
        }
    }
    state.counters["bytes"] = bytes;
}
}

BENCHMARK (processBlock)->Apply (processBlockArguments)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockEveryPreset)->ArgName ("index")->DenseRange (0, 34)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockAutomated)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockSilent)->ArgName ("block")->Arg (32)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (silentStretch)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 64, 512 } })
    ->Iterations (1)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (engineSilent)->ArgName ("block")->Arg (32)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (earlyReflections)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (lateReverb)->ArgName ("type")->Arg (2)->Arg (30)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (memoryPerInstance)->ArgNames ({ "rate", "largest" })->Args ({ 48000, 0 })->Args ({ 48000, 1 })->Args ({ 192000, 0 })->Args ({ 192000, 1 })->Iterations (1)->Unit (benchmark::kMillisecond);
