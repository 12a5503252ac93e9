#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The undo and redo buttons of the header. They drive the processor's undo
// history and follow its change messages to enable themselves. Message thread.
class UndoComponent : public juce::Component
    , public juce::ChangeListener
{
public:
    explicit UndoComponent (juce::AudioProcessorValueTreeState& parameterState);
    ~UndoComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void updateButtons();

    juce::AudioProcessorValueTreeState& parameterState;
    juce::DrawableButton undoButton { "undo", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton redoButton { "redo", juce::DrawableButton::ImageOnButtonBackground };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoComponent)
};
