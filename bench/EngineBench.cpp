#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

// One host block through the processor: 512 stereo samples at 48 kHz, the
// default preset, noise in. Real time is 10.7 ms per block.
namespace
{
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
}

void processBlock512 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> input (2, 512), buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (1);
    fillNoise (input, random);

    // Settle the deferred room sizes and predelay outside the timing.
    buffer.makeCopyOf (input);
    processor.processBlock (buffer, midi);

    const bool moveParameters = state.range (0) != 0;
    float decay = 0.5f;
    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.makeCopyOf (input, true);
        state.ResumeTiming();

        // Automation of the settings that take effect at once, as a host sends it.
        if (moveParameters)
        {
            decay = decay > 5.0f ? 0.5f : decay + 0.01f;
            processor.parameterChanged (ParameterIds::lateDecay, decay);
            processor.parameterChanged (ParameterIds::lateDamping, 2000.0f + decay * 100.0f);
            processor.parameterChanged (ParameterIds::dryLevel, decay * 10.0f);
        }

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * 512);
}
BENCHMARK (processBlock512)->ArgName ("automated")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
}
