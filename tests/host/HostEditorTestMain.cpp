#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Each framework copy (ours and the plug-in's) looks up the window-manager
    // protocol atoms once, without creating them, and sets them on every new
    // window. A bare Xvfb has no window manager to have created them, and a
    // property with atom 0 is a fatal X error, so they are created here first.
    // The connection stays open: the server forgets its atoms when its last
    // client goes.
    auto* display = XOpenDisplay (nullptr);
    if (display != nullptr)
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
            XInternAtom (display, name, False);

    // LV2 hosting also scans ~/.lv2; the run gets an empty home of its own, as
    // in the other host tests.
    const auto home = juce::File::createTempFile ("velmora-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();

    if (display != nullptr)
        XCloseDisplay (display);
    return result;
}
