/*
 * Adds a bar to the framework's window and lets the watcher's messages decide whether it shows. A
 * non-empty text makes the bar visible, which raises the top content border, and from that border
 * follow both the window's size and the bar's place.
 */
#include "StandaloneWindow.h"

StandaloneWindow::StandaloneWindow (const juce::String& title,
                                    juce::PropertySet* settings,
                                    const juce::String& preferredDeviceName)
    : juce::StandaloneFilterWindow (title,
                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                    settings,
                                    false,
                                    preferredDeviceName)
    , deviceBar ([this]
                 { pluginHolder->showAudioSettingsDialog(); })
{
    // In the window itself, above the content, as the framework keeps its
    // options button there.
    juce::Component::addChildComponent (deviceBar);
    // The watcher runs a check in its own constructor, so showDeviceMessage can run before this
    // assignment is done; the bar must already be a child by then.
    watcher = std::make_unique<AudioDeviceWatcher> (pluginHolder->deviceManager,
                                                    pluginHolder->getNumInputChannels(),
                                                    pluginHolder->getNumOutputChannels(),
                                                    [this] (const juce::String& text)
                                                    { showDeviceMessage (text); });
}

StandaloneWindow::~StandaloneWindow()
{
    watcher = nullptr; // before the framework's destructor takes the device manager down
}

juce::BorderSize<int> StandaloneWindow::getContentComponentBorder()
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    if (deviceBar.isVisible())
        border.setTop (border.getTop() + DeviceBar::height);
    return border;
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    const auto border = getContentComponentBorder();
    // The bar takes the lowest strip of the top border: a framework border of 30 becomes 60 with
    // the bar, which then starts at 30.
    deviceBar.setBounds (border.getLeft(),
                         border.getTop() - DeviceBar::height,
                         getWidth() - border.getLeftAndRight(),
                         DeviceBar::height);
}

void StandaloneWindow::showDeviceMessage (const juce::String& text)
{
    deviceBar.setMessage (text);
    // A new text in a bar that already shows needs no new layout.
    if (deviceBar.isVisible() == text.isNotEmpty())
        return;

    // This must come before the layout below, because getContentComponentBorder reads the
    // visibility.
    deviceBar.setVisible (text.isNotEmpty());

    // The window grows or shrinks by the bar; the editor keeps its size.
    if (auto* content = getContentComponent())
        childBoundsChanged (content);
    // Places the bar even if the window's size did not change.
    resized();
}
