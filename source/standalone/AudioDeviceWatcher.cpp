#include "AudioDeviceWatcher.h"

#include <dlfcn.h>

namespace
{
void quietJackMessage (const char*) {}

// Each look for a JACK server that is not there makes libjack print several
// lines; while waiting for one that would fill the terminal every second.
// The framework silences libjack the same way once it has opened a JACK
// device. libjack is only reached if the framework has loaded it already.
void silenceJackMessages()
{
    if (void* jack = ::dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD))
    {
        using SetHandler = void (*) (void (*) (const char*));
        if (auto* setErrorHandler = reinterpret_cast<SetHandler> (::dlsym (jack, "jack_set_error_function")))
            setErrorHandler (quietJackMessage);
        ::dlclose (jack);
    }
}

bool isListed (juce::AudioIODeviceType& type, const juce::String& name, bool input)
{
    return name.isEmpty() || type.getDeviceNames (input).contains (name);
}
}

AudioDeviceWatcher::AudioDeviceWatcher (juce::AudioDeviceManager& manager,
                                        int numInputChannels,
                                        int numOutputChannels,
                                        std::function<void (const juce::String&)> onMessage)
    : deviceManager (manager)
    , numInputs (numInputChannels)
    , numOutputs (numOutputChannels)
    , onMessageChanged (std::move (onMessage))
{
    silenceJackMessages();
    deviceManager.addChangeListener (this);
    check (false);
    startTimer (checkIntervalMs);
}

AudioDeviceWatcher::~AudioDeviceWatcher()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
}

bool AudioDeviceWatcher::Device::isSameDevice (const Device& other) const
{
    return type == other.type
           && setup.inputDeviceName == other.setup.inputDeviceName
           && setup.outputDeviceName == other.setup.outputDeviceName;
}

juce::String AudioDeviceWatcher::Device::getName() const
{
    return setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName;
}

juce::String AudioDeviceWatcher::findJackDefault (juce::AudioIODeviceType& jack)
{
    jack.scanForDevices();
    const auto inputs = jack.getDeviceNames (true);
    const auto outputs = jack.getDeviceNames (false);

    if (inputs.contains ("system") && outputs.contains ("system"))
        return "system";
    if (! outputs.isEmpty())
        return outputs[0];
    return inputs[0];
}

AudioDeviceWatcher::Choice AudioDeviceWatcher::currentChoice() const
{
    // The manager keeps the user's choice as the setup it saves.
    const auto xml = deviceManager.createStateXml();
    if (xml == nullptr)
        return {};

    Device device;
    device.type = xml->getStringAttribute ("deviceType");
    device.setup.inputDeviceName = xml->getStringAttribute ("audioInputDeviceName");
    device.setup.outputDeviceName = xml->getStringAttribute ("audioOutputDeviceName");

    // Older saved setups name one device for both directions.
    const auto both = xml->getStringAttribute ("audioDeviceName");
    if (both.isNotEmpty())
        device.setup.inputDeviceName = device.setup.outputDeviceName = both;

    if (device.getName().isEmpty())
        return { true, std::nullopt };

    return { true, device };
}

void AudioDeviceWatcher::check (bool mayReopen)
{
    const auto choice = currentChoice();

    if (choice.made && ! choice.device.has_value())
    {
        setMessage ({}); // the user chose to play through nothing
        return;
    }

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device != nullptr && device->isOpen() && device->isPlaying())
    {
        const Device playing { device->getTypeName(), deviceManager.getAudioDeviceSetup() };

        if (! choice.made || choice.device->isSameDevice (playing))
        {
            lastPlaying = playing;
            setMessage ({});
            return;
        }
        // Something else plays in place of the chosen device; wait for that one.
    }

    const Device* wanted = choice.made ? &*choice.device : (lastPlaying.has_value() ? &*lastPlaying : nullptr);

    if (wanted == nullptr)
        setMessage ("No audio device is open");
    else
        setMessage ("Audio device \"" + wanted->getName() + "\" (" + wanted->type + ") is not available - waiting for it");

    if (mayReopen)
        reopen (wanted, choice.made);
}

void AudioDeviceWatcher::reopen (const Device* wanted, bool chosen)
{
    if (wanted == nullptr)
    {
        // Nothing chosen and nothing played yet: a JACK server that has come up
        // is opened as it would have been at start-up.
        auto* jack = findType ("JACK");
        const auto name = jack != nullptr ? findJackDefault (*jack) : juce::String();
        if (name.isEmpty())
            return;

        deviceManager.closeAudioDevice();
        deviceManager.initialise (numInputs, numOutputs, nullptr, false, name, nullptr);
        return;
    }

    auto* type = findType (wanted->type);
    if (type == nullptr)
        return;

    type->scanForDevices();
    if (! isListed (*type, wanted->setup.inputDeviceName, true) || ! isListed (*type, wanted->setup.outputDeviceName, false))
        return;

    // A device that has died stays current until it is closed, and the manager
    // does not reopen a setup equal to the current one.
    deviceManager.closeAudioDevice();

    if (chosen)
    {
        // The saved setup again, without the fallback to another device.
        const auto xml = deviceManager.createStateXml();
        deviceManager.initialise (numInputs, numOutputs, xml.get(), false, {}, nullptr);
    }
    else
    {
        deviceManager.setAudioDeviceSetup (wanted->setup, false);
    }
}

juce::AudioIODeviceType* AudioDeviceWatcher::findType (const juce::String& name) const
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;
    return nullptr;
}

void AudioDeviceWatcher::setMessage (const juce::String& text)
{
    if (text == message)
        return;
    message = text;
    if (onMessageChanged != nullptr)
        onMessageChanged (message);
}
