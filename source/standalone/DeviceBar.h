#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The bar across the top of the window while the audio device is missing,
// drawn like the framework's feedback-mute bar, with the same Settings...
// button.
class DeviceBar : public juce::Component
{
public:
    static constexpr int height = 30;

    explicit DeviceBar (std::function<void()> onSettings);

    void setMessage (const juce::String& text);
    juce::String getMessage() const { return message.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label message;
    juce::TextButton settingsButton { "Settings..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceBar)
};
