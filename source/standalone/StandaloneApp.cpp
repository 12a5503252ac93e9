#include "StandaloneApp.h"

StandaloneApp::StandaloneApp()
{
    // The framework's own standalone application stores its settings this
    // way; keeping the options keeps what users saved.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    appProperties.setStorageParameters (options);
}

const juce::String StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

juce::String StandaloneApp::findPreferredDevice()
{
    // A saved setup is the user's choice and is restored as it is.
    if (auto* settings = appProperties.getUserSettings(); settings->getXmlValue ("audioSetup") != nullptr)
        return {};

    // Otherwise a running JACK server is where audio goes: the name makes the
    // device manager pick JACK for both directions.
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    return jack != nullptr ? AudioDeviceWatcher::findJackDefault (*jack) : juce::String();
}

void StandaloneApp::initialise (const juce::String&)
{
    quitSignals = std::make_unique<QuitSignals> ([this]
                                                 { systemRequestedQuit(); });

    mainWindow = std::make_unique<StandaloneWindow> (getApplicationName(), appProperties.getUserSettings(), findPreferredDevice());
    mainWindow->setVisible (true);
}

void StandaloneApp::shutdown()
{
    mainWindow = nullptr; // saves the audio setup and the window's place
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    // As the window's close button: the plug-in's state first, then quit once
    // no dialog is left open.
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit(); });
    }
    else
    {
        quit();
    }
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
