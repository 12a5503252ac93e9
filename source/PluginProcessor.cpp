#include "PluginProcessor.h"

ReverbAudioProcessor::ReverbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "parameters", createParameterLayout())
{
    for (auto* id : ParameterIds::all)
        parameters.addParameterListener (id, this);
}

ReverbAudioProcessor::~ReverbAudioProcessor()
{
    for (auto* id : ParameterIds::all)
        parameters.removeParameterListener (id, this);
}

void ReverbAudioProcessor::prepareToPlay (double, int) {}

void ReverbAudioProcessor::releaseResources() {}

bool ReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void ReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numIns = getTotalNumInputChannels();
    const auto numOuts = getTotalNumOutputChannels();

    if (numIns == 1 && numOuts == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* ReverbAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void ReverbAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void ReverbAudioProcessor::setStateInformation (const void*, int) {}

void ReverbAudioProcessor::parameterChanged (const juce::String&, float) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReverbAudioProcessor();
}
