#include "ABStateManager.h"

#include "SavedState.h"
#include "StateIds.h"

ABStateManager::ABStateManager (juce::AudioProcessorValueTreeState& parameterStateIn, juce::ValueTree& applicationTreeIn)
    : parameterState (parameterStateIn), applicationTree (applicationTreeIn)
{
    applicationTree.getOrCreateChildWithName (StateIds::processorABState, nullptr)
        .setProperty (StateIds::currentState, "A", nullptr);
}

void ABStateManager::copyCurrentToOther()
{
    otherState = parameterState.copyState();
}

void ABStateManager::switchState()
{
    // Installing an invalid tree would detach every parameter from the state.
    if (! otherState.isValid())
        return;

    auto live = parameterState.copyState();
    SavedState::install (parameterState, otherState);

    // Looked up, not created: a restored tree without a label stays without one.
    auto label = applicationTree.getChildWithName (StateIds::processorABState);
    if (label.isValid())
    {
        const auto wasA = label.getProperty (StateIds::currentState).toString() == "A";
        label.setProperty (StateIds::currentState, wasA ? "B" : "A", nullptr);
    }

    parameterState.state.sendPropertyChangeMessage (StateIds::guiNeedsUpdate);

    // Until here the stored and the live setting were the same tree object.
    otherState = std::move (live);
}

juce::var ABStateManager::getCurrentState() const
{
    return applicationTree.getChildWithName (StateIds::processorABState).getProperty (StateIds::currentState);
}
