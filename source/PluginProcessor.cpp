#include "PluginProcessor.h"

#include "SavedState.h"
#include "StateIds.h"
#include "gui/PluginEditor.h"

ReverbAudioProcessor::ReverbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, &undoManager, "parameters", createParameterLayout())
{
    for (auto* id : ParameterIds::all)
        parameters.addParameterListener (id, this);

    // With the listener in place the preset reaches the engine; A and B start equal.
    presetManager.loadPreset (0);
    abStateManager.copyCurrentToOther();
}

ReverbAudioProcessor::~ReverbAudioProcessor()
{
    for (auto* id : ParameterIds::all)
        parameters.removeParameterListener (id, this);
}

// The engine slices blocks itself, so the host's block size is not needed.
void ReverbAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.setSampleRate ((float) sampleRate);
}

void ReverbAudioProcessor::releaseResources()
{
    engine.clear();
}

double ReverbAudioProcessor::getTailLengthSeconds() const
{
    return engine.getTailLengthSeconds();
}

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

    // Routed by the bus layout, not by the buffer's channel count; in place.
    if (numIns == 2 && numOuts == 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        engine.process (left, right, left, right, buffer.getNumSamples());
    }
    else if (numIns == 1 && numOuts == 2)
    {
        auto* mono = buffer.getWritePointer (0);
        engine.process (mono, mono, mono, buffer.getWritePointer (1), buffer.getNumSamples());
    }
}

juce::AudioProcessorEditor* ReverbAudioProcessor::createEditor()
{
    return new ReverbAudioProcessorEditor (*this, parameters, applicationTree);
}

void ReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Copies, not the live trees: saving may run on a host thread and must
    // leave the processor untouched.
    juce::ValueTree root (StateIds::pluginState);
    root.appendChild (parameters.copyState(), nullptr);

    if (abStateManager.getOtherState().isValid())
        root.appendChild (abStateManager.getOtherState().createCopy(), nullptr);

    root.appendChild (applicationTree.createCopy(), nullptr);

    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);
}

void ReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = SavedState::xmlTextOf (data, sizeInBytes);
    if (! SavedState::isValidUtf8 (text)
        || ! SavedState::isWellNested (text, SavedState::maxNestingDepth, SavedState::maxAttributesPerElement))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // By tag, in document order; the root's own tag does not matter. The
    // first parameter tree is the live setting, any later one the A/B store.
    // Tags match exactly: the framework's hasTagName ignores case, and a
    // "Parameters" tree installed would rename the state saved from then on.
    auto liveInstalled = false;
    auto anyInstalled = false;

    for (const auto* child : xml->getChildIterator())
    {
        if (child->getTagName() == StateIds::parameters.toString())
        {
            auto tree = juce::ValueTree::fromXml (*child);
            SavedState::dropRepeatedProperties (tree);
            SavedState::clampParameterValues (tree, parameters);

            if (! liveInstalled)
            {
                SavedState::install (parameters, std::move (tree));
                liveInstalled = true;
            }
            else
            {
                abStateManager.setOtherState (std::move (tree));
            }
            anyInstalled = true;
        }

        if (child->getTagName() == StateIds::application.toString())
        {
            applicationTree = juce::ValueTree::fromXml (*child);
            SavedState::dropRepeatedProperties (applicationTree);
            anyInstalled = true;
        }
    }

    // An open editor re-reads the preset record and the A/B label, as after
    // an A/B switch; a host's own preset browser restores state this way.
    if (anyInstalled)
        parameters.state.sendPropertyChangeMessage (StateIds::guiNeedsUpdate);
}

// Any thread; the engine setters only post the value for the audio thread.
void ReverbAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Unknown IDs change nothing.
    if (const auto setter = ReverbEngine::setterFor (parameterID.toRawUTF8()))
        (engine.*setter) (newValue);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReverbAudioProcessor();
}
