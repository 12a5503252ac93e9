/*
 * Paints a pale strip with a dark bottom line behind a text label and a button that runs the
 * callback given at construction.
 */
#include "DeviceBar.h"

DeviceBar::DeviceBar (std::function<void()> onSettings)
{
    // Being opaque obliges paint to fill the whole bounds.
    setOpaque (true);
    message.setColour (juce::Label::textColourId, juce::Colours::black);
    settingsButton.onClick = std::move (onSettings);
    addAndMakeVisible (message);
    addAndMakeVisible (settingsButton);
}

void DeviceBar::setMessage (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
}

void DeviceBar::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (juce::Colours::darkgoldenrod);
    // Taking the line off first keeps the second fill from covering it.
    g.fillRect (area.removeFromBottom (1));
    g.setColour (juce::Colours::lightgoldenrodyellow);
    g.fillRect (area);
}

void DeviceBar::resized()
{
    auto area = getLocalBounds().reduced (5);
    settingsButton.setBounds (area.removeFromRight (70));
    message.setBounds (area);
}
