#pragma once

#include "QuitSignals.h"
#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The standalone application: the framework's window and settings file
// (~/.config/Velmora.settings), JACK first when nothing was chosen and a
// server runs, and a clean end on SIGTERM, SIGINT and SIGHUP.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::String findPreferredDevice();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> mainWindow;
    std::unique_ptr<QuitSignals> quitSignals;
};

// The framework's standalone client calls this to make the application.
juce::JUCEApplicationBase* juce_CreateApplication();
