#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Names of the trees and properties that make up the saved state. They are
// written into every host project, so none of them may change.
namespace StateIds
{
// Root of the saved block; only built while saving.
inline const juce::Identifier pluginState { "pluginState" };

// The parameter tree and its selected-preset record.
inline const juce::Identifier parameters { "parameters" };
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier preset { "preset" };
inline const juce::Identifier selected { "selected" };

// The application tree: A/B label and the editor's last size.
inline const juce::Identifier application { "application" };
inline const juce::Identifier processorABState { "processorABState" };
inline const juce::Identifier currentState { "currentState" };
inline const juce::Identifier editor { "editor" };
inline const juce::Identifier width { "width" };
inline const juce::Identifier height { "height" };

// Sent on the parameter tree after an A/B switch; never stored.
inline const juce::Identifier guiNeedsUpdate { "GuiNeedsUpdate" };
}
