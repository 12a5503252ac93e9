// setStateInformation on any bytes, as a host passes a project's block: the
// plug-in takes what it can use and ignores the rest, and whatever it ends up
// holding is a valid state: every parameter finite and in range, the block it
// saves restores into a fresh instance unchanged, and audio runs finite.
#include "FuzzSupport.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
void expectValidParameters (ReverbAudioProcessor& processor)
{
    auto& state = processor.getParameterState();
    for (auto* id : ParameterIds::all)
    {
        const auto v = state.getRawParameterValue (id)->load();
        const auto& range = state.getParameter (id)->getNormalisableRange();
        if (! std::isfinite (v) || v < range.start || v > range.end)
            fuzz::fail ("a restored parameter is outside its range");
    }
}

juce::MemoryBlock savedState (ReverbAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseFramework();

    ReverbAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    expectValidParameters (processor);

    // A project saved now must reopen as it was.
    const auto saved = savedState (processor);
    ReverbAudioProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    if (savedState (reopened) != saved)
        fuzz::fail ("a saved state does not restore unchanged");

    // Both stores are playable: the live one, then the A/B store switched in.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.prepareToPlay (48000.0, 256);
    for (int round = 0; round < 2; ++round)
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, -1.0f);
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    fuzz::fail ("a restored state renders a non-finite sample");

        processor.getABStateManager().switchState();
        expectValidParameters (processor);
    }
    processor.releaseResources();
    return 0;
}
