/*
 * Assembles the plug-in window, restores its size from the application tree and writes the size
 * back when it closes. Construction installs the look-and-feel, adds the children and only then
 * sets the size, because setSize leads to resized(), which positions them all. From there the
 * parameter sections work on the shared parameter state without passing through the editor.
 */
#include "PluginEditor.h"

#include "StateIds.h"

ReverbAudioProcessorEditor::ReverbAudioProcessorEditor (ReverbAudioProcessor& reverbProcessor,
                                                        juce::AudioProcessorValueTreeState& parameterState,
                                                        juce::ValueTree& state)
    : AudioProcessorEditor (reverbProcessor), applicationState (state), headerSection (reverbProcessor, parameterState, &aboutDialog), outputSection (parameterState), earlySection (parameterState), lateSection (parameterState)
{
    setLookAndFeel (&customLookAndFeel);
    // The tooltip window has no parent component to inherit from, so it needs the look-and-feel
    // set explicitly.
    for (juce::Component* child : { static_cast<juce::Component*> (&headerSection),
                                    static_cast<juce::Component*> (&outputSection),
                                    static_cast<juce::Component*> (&earlySection),
                                    static_cast<juce::Component*> (&lateSection),
                                    static_cast<juce::Component*> (&aboutDialog),
                                    static_cast<juce::Component*> (&tooltipWindow) })
        child->setLookAndFeel (&customLookAndFeel);

    // Lets the transparent corners of the rounded tips show what lies behind.
    tooltipWindow.setOpaque (false);

    addAndMakeVisible (headerSection);
    addAndMakeVisible (outputSection);
    addAndMakeVisible (earlySection);
    addAndMakeVisible (lateSection);
    // Added hidden and last, so it lies above the sections once the header's button shows it.
    addChildComponent (aboutDialog);

    // Stored as integers, read back from saved projects as text; (int) covers both.
    const auto editorTree = applicationState.getChildWithName (StateIds::editor);
    // Without an editor child the lookup yields an invalid tree, which has no properties, so the
    // defaults apply. They also apply when just one dimension is stored.
    if (editorTree.hasProperty (StateIds::width) && editorTree.hasProperty (StateIds::height))
        setSize ((int) editorTree[StateIds::width], (int) editorTree[StateIds::height]);
    else
        setSize (defaultWidth, defaultHeight);

    setResizable (true, true);
    // Applied after the stored size, so a size outside the limits is clamped here.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
}

ReverbAudioProcessorEditor::~ReverbAudioProcessorEditor()
{
    // The editor's base class is destroyed after customLookAndFeel, so this link has to be cleared
    // first. The sections are members declared after it and are gone before it is.
    setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);

    // No undo manager: size changes never enter the parameter history.
    auto editorTree = applicationState.getOrCreateChildWithName (StateIds::editor, nullptr);
    editorTree.setProperty (StateIds::width, getWidth(), nullptr);
    editorTree.setProperty (StateIds::height, getHeight(), nullptr);
}

void ReverbAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ReverbAudioProcessorEditor::resized()
{
    const auto width = juce::jmax (0, getWidth() - 4);
    const auto height = juce::jmax (0, getHeight() - 4);

    const auto aboutWidth = (int) ((float) width * 0.5f);
    const auto aboutHeight = (int) ((float) height * 0.75f);
    // At 1024 by 768 the panel is 510 by 573, centred at (257, 98).
    aboutDialog.setBounds (2 + width / 2 - aboutWidth / 2, 2 + height / 2 - aboutHeight / 2, aboutWidth, aboutHeight);

    // One fifteenth of the height, held between 50 and 60: a height of 764 gives 50, and 1020
    // gives 60 instead of 68. The outer limit keeps the header inside a window shorter than that.
    const auto headerHeight = juce::jmin (height, juce::jlimit (50, 60, height / 15));
    headerSection.setBounds (2, 2, width, headerHeight);

    const auto top = 2 + headerHeight;
    const auto restHeight = height - headerHeight;
    const auto leftWidth = width / 2;

    // With 714 pixels below the header, output gets 476 and early reflections the remaining 238.
    // Taking the rest by subtraction, here and for the right column's width, leaves no gap from
    // rounding.
    const auto outputHeight = juce::jmin (restHeight, (restHeight * 2) / 3);
    outputSection.setBounds (2, top, leftWidth, outputHeight);
    earlySection.setBounds (2, top + outputHeight, leftWidth, restHeight - outputHeight);
    lateSection.setBounds (2 + leftWidth, top, width - leftWidth, restHeight);
}
