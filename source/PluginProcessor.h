/*
 * Joins the host, the parameters and the audio engine. A parameter change arrives in
 * parameterChanged and is posted to the engine, which picks it up at the start of its next process
 * call. Presets, A/B switching and state restore work on the parameter tree and reach the engine
 * through that same callback, which is why the constructor registers the listener before it loads
 * the first preset.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ABStateManager.h"
#include "ParameterIds.h"
#include "PresetManager.h"
#include "ReverbEngine.h"

// The object the host instantiates: owns the parameters, the undo history and
// the application tree, and hands each audio block on.
class ReverbAudioProcessor : public juce::AudioProcessor
    , public juce::AudioProcessorValueTreeState::Listener
{
public:
    ReverbAudioProcessor();
    ~ReverbAudioProcessor() override;

    // Static, because the constructor calls it in the initialiser list while the parameters member
    // is still being built.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Velmora"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override;

    // Presets are not offered as host programs; they are chosen through the PresetManager, and the
    // host sees one fixed program.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "None"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    juce::ValueTree& getApplicationTree() noexcept { return applicationTree; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    PresetManager& getPresetManager() noexcept { return presetManager; }
    ABStateManager& getABStateManager() noexcept { return abStateManager; }
    // The audio thread's engine; tests read its reverberators between blocks.
    ReverbEngine& getEngine() noexcept { return engine; }

private:
    // Declaration order matters from here on: the parameter state is given a pointer to the undo
    // manager, and the two managers write into trees declared above them as they are constructed.
    juce::UndoManager undoManager;
    juce::ValueTree applicationTree { "application" };
    juce::AudioProcessorValueTreeState parameters;
    ReverbEngine engine;
    PresetManager presetManager { parameters };
    ABStateManager abStateManager { parameters, applicationTree };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbAudioProcessor)
};
