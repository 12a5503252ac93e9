#include "ParameterSpecs.h"
#include "PluginProcessor.h"
#include "VelmoraParameter.h"

juce::AudioProcessorValueTreeState::ParameterLayout ReverbAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : parameterSpecs)
    {
        layout.add (std::make_unique<VelmoraParameter> (
            juce::ParameterID { p.id, 1 },
            p.name,
            juce::NormalisableRange<float> (p.start, p.end, p.step, 1.0f, false),
            p.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (p.label).withCategory (
                juce::AudioProcessorParameter::genericParameter)));
    }

    return layout;
}
