#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <string>

namespace
{
// A saved block whose two settings each carry `entries` unknown PARAM entries
// besides the real ones, as a damaged or foreign project might.
juce::MemoryBlock blockWithEntries (int entries)
{
    std::string setting = "<parameters>";
    for (int i = 0; i < entries; ++i)
        setting += "<PARAM id=\"unknown" + std::to_string (i) + "\" value=\"" + std::to_string (i) + "\"/>";
    setting += "<PARAM id=\"dryLevel\" value=\"21\"/><preset selected=\"4\"/></parameters>";

    const auto xml = juce::parseXML ("<pluginState>" + setting + setting + "</pluginState>");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Restore time must grow linearly with the block.
void restoreLargeBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ReverbAudioProcessor processor;
    const auto block = blockWithEntries ((int) state.range (0));

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.SetComplexityN (state.range (0));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}

void saveState (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ReverbAudioProcessor processor;

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
}

BENCHMARK (restoreLargeBlock)->RangeMultiplier (4)->Range (256, 65536)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
BENCHMARK (saveState)->Unit (benchmark::kMicrosecond);
