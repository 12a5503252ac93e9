#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <optional>

// Keeps the standalone application on the audio device it should play
// through. While that device is missing (the JACK server stopped, a card
// unplugged, or the device the user chose not there at start-up) it reports
// a message for the window's bar and keeps trying to open the device again;
// once it plays, the message is empty. The device it waits for is the one
// the user chose, or else the one that last played. When neither exists and
// nothing plays, a JACK server that appears is opened.
class AudioDeviceWatcher : private juce::Timer
    , private juce::ChangeListener
{
public:
    static constexpr int checkIntervalMs = 1000;

    AudioDeviceWatcher (juce::AudioDeviceManager& deviceManager,
                        int numInputChannels,
                        int numOutputChannels,
                        std::function<void (const juce::String&)> onMessageChanged);
    ~AudioDeviceWatcher() override;

    // The JACK device to open when nothing was chosen: the server's own
    // ports ("system") when it has them, or else the first client listed.
    // Empty when no server runs. Scans the type.
    static juce::String findJackDefault (juce::AudioIODeviceType& jack);

    // One round of what the timer does; reopen false only updates the message.
    void check (bool reopen);

    const juce::String& getMessage() const { return message; }

private:
    struct Device
    {
        juce::String type;
        juce::AudioDeviceManager::AudioDeviceSetup setup; // the names, and for a device that played, the rest

        bool isSameDevice (const Device& other) const;
        juce::String getName() const;
    };

    struct Choice
    {
        bool made = false; // the user chose a device (it is in the saved setup)
        std::optional<Device> device; // empty when the choice was no device at all
    };

    Choice currentChoice() const;
    void reopen (const Device* wanted, bool chosen);
    juce::AudioIODeviceType* findType (const juce::String& name) const;
    void setMessage (const juce::String& text);

    void timerCallback() override { check (true); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { check (false); }

    juce::AudioDeviceManager& deviceManager;
    const int numInputs, numOutputs;
    std::function<void (const juce::String&)> onMessageChanged;
    std::optional<Device> lastPlaying;
    juce::String message;
};
