#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The about panel: logo, description with version, format, host and
// operating system, and the VST logo when running as VST3. Owned by the
// editor as a hidden child; the header's "?" shows it, its cross hides it.
class AboutDialog : public juce::Component
{
public:
    AboutDialog();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ShapeButton closeButton { "Close",
                                    juce::Colours::white,
                                    juce::Colours::white.withAlpha ((juce::uint8) 0x33),
                                    juce::Colours::white.withAlpha ((juce::uint8) 0x66) };
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<float> logoArea;
    juce::Label aboutText;
    std::unique_ptr<juce::Drawable> vstLogo;
    juce::Rectangle<float> vstLogoArea;
    juce::PluginHostType hostType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
