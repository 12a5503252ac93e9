#pragma once

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "StateIds.h"

#include <array>
#include <string>

// A fresh processor (the test main provides the message manager), with the few probes the preset,
// state, A/B and undo tests share.
class ProcessorFixture : public ::testing::Test
{
protected:
    ReverbAudioProcessor processor;

    juce::AudioProcessorValueTreeState& parameterState() { return processor.getParameterState(); }
    juce::UndoManager& undoManager() { return processor.getUndoManager(); }
    PresetManager& presets() { return processor.getPresetManager(); }
    ABStateManager& ab() { return processor.getABStateManager(); }

    static float valueOf (ReverbAudioProcessor& p, const char* id)
    {
        return p.getParameterState().getRawParameterValue (id)->load();
    }

    float valueOf (const char* id) { return valueOf (processor, id); }

    static std::array<float, ParameterIds::count> valuesOf (ReverbAudioProcessor& p)
    {
        std::array<float, ParameterIds::count> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = valueOf (p, ParameterIds::all[i]);
        return values;
    }

    std::array<float, ParameterIds::count> values() { return valuesOf (processor); }

    // A slider gesture as the editor's attachment performs it: one transaction,
    // recorded once the parameter state writes the value into its tree.
    void changeAsGesture (const char* id, float newValue)
    {
        auto* parameter = parameterState().getParameter (id);
        undoManager().beginNewTransaction();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValue));
        parameter->endChangeGesture();
        parameterState().copyState(); // the periodic flush into the tree, done now
    }

    static juce::MemoryBlock saved (ReverbAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::MemoryBlock saved() { return saved (processor); }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // A block in the host format around any XML text.
    static juce::MemoryBlock blockFromXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto xml = juce::parseXML (xmlText);
        EXPECT_NE (xml, nullptr) << xmlText;
        if (xml != nullptr)
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    juce::ValueTree editorSizeTree() { return processor.getApplicationTree().getChildWithName (StateIds::editor); }

    void setEditorSize (int width, int height)
    {
        processor.getApplicationTree()
            .getOrCreateChildWithName (StateIds::editor, nullptr)
            .setProperty (StateIds::width, width, nullptr)
            .setProperty (StateIds::height, height, nullptr);
    }
};

inline std::string nameOf (const char* id) { return std::string ("parameter ") + id; }
