/*
 * Two radio buttons and a copy button drive the A/B state manager, and the lit button is kept in
 * step with the label the manager reports. A click goes through onABButtonClicked to switchState.
 * The display comes back by a separate path: a property change in the parameter tree leads to
 * showCurrentState, at once on the message thread and through an async update elsewhere.
 */
#include "ABToggleComponent.h"

#include "StateIds.h"

ABToggleComponent::ABToggleComponent (ReverbAudioProcessor& processor)
    : parameterState (processor.getParameterState()), abStateManager (processor.getABStateManager())
{
    const juce::String abTooltip ("The A/B buttons are useful for comparing two different plugin settings.");

    for (auto* button : { &buttonA, &buttonB })
    {
        // The name is more than a caption: onABButtonClicked and showCurrentState compare it with
        // the manager's label, so the two must keep the same spelling.
        const juce::String name (button == &buttonA ? "A" : "B");
        button->setName (name);
        button->setButtonText (name);
        button->setTooltip (abTooltip);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (abRadioGroupId);
        button->onClick = [this, button]
        { onABButtonClicked (*button); };
        addAndMakeVisible (*button);
    }

    showCurrentState();

    copyButton.setButtonText ("Copy");
    copyButton.setTooltip ("Copy plugin setting A to plugin setting B or vice versa (depending on which setting is currently active).");
    copyButton.onClick = [this]
    { abStateManager.copyCurrentToOther(); };
    addAndMakeVisible (copyButton);

    // Attached to the state member, so it stays attached when the state is replaced.
    parameterState.state.addListener (this);
}

ABToggleComponent::~ABToggleComponent()
{
    // The listener goes first: with the order reversed, a change between the two calls could queue
    // an update again after the cancel.
    parameterState.state.removeListener (this);
    cancelPendingUpdate();
}

void ABToggleComponent::resized()
{
    // A width of 300 gives columns of 100, so the buttons start at 1, 101 and 201 and are 98 wide.
    // The jmax calls keep the sizes from going negative in a tiny component.
    const auto width = getWidth();
    const auto height = juce::jmax (0, getHeight() - 2);
    const auto column = width / 3;

    buttonA.setBounds (1, 1, juce::jmax (0, column - 2), height);
    buttonB.setBounds (column + 1, 1, juce::jmax (0, juce::jmin (width - column, column) - 2), height);
    copyButton.setBounds (2 * column + 1, 1, juce::jmax (0, juce::jmin (width - 2 * column, column) - 2), height);
}

// With A live, a click on B finds B on and its name unlike the label, so the state switches once.
// The toggle test drops the callback a radio button can get when it is turned off.
void ABToggleComponent::onABButtonClicked (juce::Button& button)
{
    // The radio group keeps the live button on when it is clicked again.
    if (button.getToggleState() && button.getName() != abStateManager.getCurrentState().toString())
        abStateManager.switchState();
}

void ABToggleComponent::showCurrentState()
{
    // The radio group turns the other button off; a missing label lights B, as it always has.
    if (abStateManager.getCurrentState().toString() == buttonA.getName())
        buttonA.setToggleState (true, juce::dontSendNotification);
    else
        buttonB.setToggleState (true, juce::dontSendNotification);
}

void ABToggleComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != StateIds::guiNeedsUpdate)
        return;

    // Buttons may be changed only on the message thread. Several triggers from another thread can
    // merge into one callback, which is enough because the label is read when it runs.
    if (juce::MessageManager::existsAndIsCurrentThread())
        showCurrentState();
    else
        triggerAsyncUpdate();
}

void ABToggleComponent::handleAsyncUpdate()
{
    showCurrentState();
}
