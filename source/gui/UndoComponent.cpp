/*
 * Connects the undo and redo buttons to the undo manager of the parameter state. A click only
 * calls the manager; the buttons change later, when the manager's change message reaches
 * changeListenerCallback and updateButtons reads the history again.
 */
#include "UndoComponent.h"

#include "BinaryData.h"

UndoComponent::UndoComponent (juce::AudioProcessorValueTreeState& state)
    : parameterState (state)
{
    // The manager is dereferenced from here through to the destructor, so the state must have been
    // constructed with one.
    jassert (parameterState.undoManager != nullptr);

    if (auto undoIcon = juce::Drawable::createFromImageData (BinaryData::undo_svg, BinaryData::undo_svgSize))
        undoButton.setImages (undoIcon.get());
    undoButton.onClick = [this]
    { parameterState.undoManager->undo(); };
    addAndMakeVisible (undoButton);

    if (auto redoIcon = juce::Drawable::createFromImageData (BinaryData::redo_svg, BinaryData::redo_svgSize))
        redoButton.setImages (redoIcon.get());
    redoButton.onClick = [this]
    { parameterState.undoManager->redo(); };
    addAndMakeVisible (redoButton);

    // The listener hears only later changes, so a history that already exists is read once here.
    updateButtons();

    parameterState.undoManager->addChangeListener (this);
}

UndoComponent::~UndoComponent()
{
    parameterState.undoManager->removeChangeListener (this);
}

void UndoComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto half = width / 2;

    // At width 61, undo covers pixels 1 to 28 and redo 31 to 59; jmax stops tiny sizes going
    // negative.
    undoButton.setBounds (1, 1, juce::jmax (0, half - 2), juce::jmax (0, height - 2));
    redoButton.setBounds (half + 1, 1, juce::jmax (0, width - half - 2), juce::jmax (0, height - 2));
}

void UndoComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == parameterState.undoManager)
        updateButtons();
}

void UndoComponent::updateButtons()
{
    auto& undoManager = *parameterState.undoManager;

    // An empty tooltip shows no tip over a disabled button.
    const auto canUndo = undoManager.canUndo();
    undoButton.setEnabled (canUndo);
    undoButton.setTooltip (canUndo ? "Undo last change." : "");

    const auto canRedo = undoManager.canRedo();
    redoButton.setEnabled (canRedo);
    redoButton.setTooltip (canRedo ? "Redo changes which were undone." : "");
}
