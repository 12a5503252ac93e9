#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The word mark at the left end of the header. Draws only; clicks pass by.
class LogoComponent : public juce::Component
{
public:
    LogoComponent();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<float> logoArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoComponent)
};
