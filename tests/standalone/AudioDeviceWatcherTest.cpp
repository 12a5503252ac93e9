// The watcher's decisions against device types of the test's own, whose
// devices vanish, die and come back on command.

#include <gtest/gtest.h>

#include "AudioDeviceWatcher.h"

#include <map>
#include <set>

namespace
{
// Builds the exact text the tests compare with the watcher's message, so a change to the watcher's
// wording, quotes or dash has to be repeated here.
juce::String missing (const char* name, const char* type)
{
    return juce::String ("Audio device \"") + name + "\" (" + type + ") is not available - waiting for it";
}

// Which device names exist, and the devices open now, shared by the fake types.
struct FakeWorld
{
    // The inner set keeps its names sorted, and that order decides which device comes first in a
    // scan. Looking up an unlisted type with [] adds an empty set, so such a type simply has no
    // devices.
    std::map<juce::String, std::set<juce::String>> available; // type -> names
    // Raw pointers that own nothing. The key is the device name without its type, so device names
    // in a test must differ across types.
    std::map<juce::String, juce::AudioIODevice*> open; // name -> device

    // Defined below FakeDevice, because it calls a method of that class.
    void unplug (const juce::String& type, const juce::String& name);
};

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, const juce::String& type, FakeWorld& worldToUse)
        : juce::AudioIODevice (name, type)
        , world (worldToUse)
    {
    }
    // The base destructor can no longer reach this class's close(), so the callback has to be
    // stopped and the world's pointer dropped here.
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        // Asks the world as it is now, not the last scan, so a device created from a stale list
        // still fails to open. A non-empty string is how JUCE reports the failure.
        if (world.available[getTypeName()].count (getName()) == 0)
            return "gone";
        isOpenNow = true;
        world.open[getName()] = this;
        return {};
    }

    void close() override
    {
        stop();
        isOpenNow = false;
        if (world.open[getName()] == this)
            world.open.erase (getName());
    }

    // Unlike stop(), this drops the callback without calling audioDeviceStopped(). Nobody is told:
    // the device object stays where it is, and only isOpen() and isPlaying() show the loss.
    void die()
    {
        callback = nullptr;
        isOpenNow = false;
    }

    bool isOpen() override { return isOpenNow; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (isOpenNow && cb != nullptr)
        {
            // The callback is prepared before it is stored, so isPlaying() is still false while it
            // prepares.
            cb->audioDeviceAboutToStart (this);
            callback = cb;
        }
    }
    void stop() override
    {
        // The callback is cleared before it is told, so a second stop(), such as the one close()
        // makes, does not notify it again.
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 is binary 11, so channels 0 and 1 are active, matching the two channel names.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    FakeWorld& world;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool isOpenNow = false;
};

void FakeWorld::unplug (const juce::String& type, const juce::String& name)
{
    available[type].erase (name);
    if (open.count (name) != 0)
        static_cast<FakeDevice*> (open[name])->die();
}

class FakeType : public juce::AudioIODeviceType
{
public:
    FakeType (const juce::String& name, FakeWorld& worldToUse)
        : juce::AudioIODeviceType (name)
        , world (worldToUse)
    {
    }

    // Takes a snapshot. A device added to the world later stays out of getDeviceNames() and
    // createDevice() until the next scan.
    void scanForDevices() override
    {
        names.clear();
        for (const auto& name : world.available[getTypeName()])
            names.add (name);
    }
    juce::StringArray getDeviceNames (bool) const override { return names; }
    // The first name in sorted order: "card" comes before "other card", and "another client"
    // before "system".
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        // One device serves both directions, so a single name is enough; the output name wins if
        // the two differ.
        const auto name = output.isNotEmpty() ? output : input;
        return names.contains (name) ? new FakeDevice (name, getTypeName(), world) : nullptr;
    }

private:
    FakeWorld& world;
    juce::StringArray names;
};

// A device manager with only fake device types, and the watcher's messages.
struct Rig
{
    // Call this before initialise(): a device manager that has no types yet creates the platform's
    // real ones.
    void addTypes (std::initializer_list<const char*> types)
    {
        for (const auto* type : types)
            deviceManager.addAudioDeviceType (std::make_unique<FakeType> (type, world));
    }

    std::unique_ptr<AudioDeviceWatcher> makeWatcher()
    {
        // The callback captures this Rig, so the watcher must be destroyed first. The tests ensure
        // that by declaring it after the rig.
        return std::make_unique<AudioDeviceWatcher> (deviceManager, 2, 2, [this] (const juce::String& text)
                                                     { messages.add (text); });
    }

    // Empty both when the manager holds no device and when it holds one that has died.
    juce::String playing()
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying() ? device->getTypeName() + ":" + device->getName() : juce::String();
    }

    // Declared first so that it is destroyed last: the manager's fake types and devices hold
    // references to it.
    FakeWorld world;
    juce::AudioDeviceManager deviceManager;
    juce::StringArray messages;
};

TEST (Watcher, DeviceThatDiesIsReportedAndReopenedWhenBack)
{
    for (const bool chosen : { false, true })
    {
        SCOPED_TRACE (chosen ? "chosen by the user" : "picked by default");
        Rig rig;
        rig.world.available = { { "Fake", { "card", "other card" } } };
        rig.addTypes ({ "Fake" });
        ASSERT_TRUE (rig.deviceManager.initialise (2, 2, nullptr, false).isEmpty());
        if (chosen)
        {
            auto setup = rig.deviceManager.getAudioDeviceSetup();
            // With the same setup and a device still open, setAudioDeviceSetup() would return
            // early and not record the choice. Its second argument, true, marks the setup as the
            // user's own.
            rig.deviceManager.closeAudioDevice();
            ASSERT_TRUE (rig.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
        }
        ASSERT_EQ (rig.playing(), "Fake:card");

        auto watcher = rig.makeWatcher();
        EXPECT_EQ (watcher->getMessage(), "");

        rig.world.unplug ("Fake", "card");
        watcher->check (true);
        EXPECT_EQ (watcher->getMessage(), missing ("card", "Fake"));
        watcher->check (true);
        EXPECT_EQ (rig.playing(), "") << "another device of the type is not taken instead";

        rig.world.available["Fake"].insert ("card");
        watcher->check (true);
        EXPECT_EQ (rig.playing(), "Fake:card");
        watcher->check (false);
        EXPECT_EQ (watcher->getMessage(), "");
        // Two entries joined by "|": the missing text once, although two checks ran while the
        // device was away, then the empty text that clears it.
        EXPECT_EQ (rig.messages.joinIntoString ("|"), missing ("card", "Fake") + "|");
    }
}

TEST (Watcher, ChosenDeviceReplacesTheFallbackOnceItAppears)
{
    Rig rig;
    rig.world.available = { { "Fake", { "card" } }, { "Other", {} } };
    rig.addTypes ({ "Fake", "Other" });
    const auto saved = juce::parseXML ("<DEVICESETUP deviceType=\"Other\" audioOutputDeviceName=\"usb\" audioInputDeviceName=\"usb\"/>");
    // The saved device does not exist, so the last argument, true, lets the manager fall back to a
    // default, here "card".
    rig.deviceManager.initialise (2, 2, saved.get(), true);
    ASSERT_EQ (rig.playing(), "Fake:card");

    auto watcher = rig.makeWatcher();
    // The message is already there after construction, before any check.
    EXPECT_EQ (watcher->getMessage(), missing ("usb", "Other"));
    watcher->check (true);
    EXPECT_EQ (rig.playing(), "Fake:card") << "the fallback plays on while the chosen device is missing";

    rig.world.available["Other"].insert ("usb");
    watcher->check (true);
    EXPECT_EQ (rig.playing(), "Other:usb");
    watcher->check (false);
    EXPECT_EQ (watcher->getMessage(), "");
}

TEST (Watcher, ChoiceOfNoDeviceIsLeftAlone)
{
    Rig rig;
    rig.world.available = { { "Fake", { "card" } }, { "JACK", { "system" } } };
    rig.addTypes ({ "Fake", "JACK" });
    // Empty names in a saved setup are a choice of no device, unlike passing nullptr, which means
    // nothing was saved.
    const auto saved = juce::parseXML ("<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>");
    rig.deviceManager.initialise (2, 2, saved.get(), true);

    auto watcher = rig.makeWatcher();
    for (int i = 0; i < 3; ++i)
        watcher->check (true);
    EXPECT_EQ (rig.playing(), "");
    EXPECT_EQ (watcher->getMessage(), "");
}

TEST (Watcher, JackServerThatAppearsIsOpenedWhenNothingElseWas)
{
    Rig rig;
    rig.world.available = { { "JACK", {} } };
    rig.addTypes ({ "JACK" });
    rig.deviceManager.initialise (2, 2, nullptr, true);
    ASSERT_EQ (rig.playing(), "");

    auto watcher = rig.makeWatcher();
    // Nothing was chosen, so there is no device name to report.
    EXPECT_EQ (watcher->getMessage(), "No audio device is open");
    watcher->check (true);
    EXPECT_EQ (rig.playing(), "");

    // "another client" sorts first and is therefore the type's default index, so the check for
    // "system" below fails if the watcher just takes the default.
    rig.world.available["JACK"] = { "another client", "system" };
    watcher->check (true);
    EXPECT_EQ (rig.playing(), "JACK:system");
    const auto setup = rig.deviceManager.getAudioDeviceSetup();
    EXPECT_EQ (setup.inputDeviceName, "system");
    EXPECT_EQ (setup.outputDeviceName, "system");
    // createStateXml() returns null until a setup has been applied as the user's choice.
    EXPECT_EQ (rig.deviceManager.createStateXml(), nullptr) << "a default is not remembered as the user's choice";
    watcher->check (false);
    EXPECT_EQ (watcher->getMessage(), "");
}
}
