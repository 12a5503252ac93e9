#include "HostFixture.h"

#include <X11/Xlib.h>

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

    int result = 0;
    {
        const host::ScopedLv2Home lv2Home;
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    if (display != nullptr)
        XCloseDisplay (display);
    return result;
}
