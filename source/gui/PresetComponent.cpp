#include "PresetComponent.h"

#include "StateIds.h"

PresetComponent::PresetComponent (ReverbAudioProcessor& processor, juce::AudioProcessorValueTreeState& state)
    : parameterState (state), presetManager (processor.getPresetManager())
{
    // Item ids are preset index + 1: a combo box reserves id 0 for "nothing selected".
    for (int i = 0; i < presetManager.getNumPresets(); ++i)
        if (const auto name = presetManager.getPresetName (i); name.isNotEmpty())
            presetBox.addItem (name, i + 1);

    presetBox.setTooltip ("Select a preset (overrides your current plugin settings).");
    presetBox.setJustificationType (juce::Justification::centred);
    showSelectedPreset();
    presetBox.onChange = [this]
    { presetManager.loadPreset (presetBox.getSelectedId() - 1); };
    addAndMakeVisible (presetBox);

    // Attached to the state member, so it stays attached when the state is replaced.
    parameterState.state.addListener (this);
}

PresetComponent::~PresetComponent()
{
    parameterState.state.removeListener (this);
    cancelPendingUpdate();
}

void PresetComponent::resized()
{
    presetBox.setBounds (getLocalBounds());
}

void PresetComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Parameter values change here all the time; only an A/B switch or a restore asks for a re-read.
    if (property != StateIds::guiNeedsUpdate)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        showSelectedPreset();
    else
        triggerAsyncUpdate();
}

void PresetComponent::handleAsyncUpdate()
{
    showSelectedPreset();
}

void PresetComponent::showSelectedPreset()
{
    presetBox.setSelectedId (presetManager.getSelectedPreset() + 1, juce::dontSendNotification);
}
