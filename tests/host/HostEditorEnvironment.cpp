#include "HostFixture.h"
#include "JuceTestMain.h"

#include <X11/Xlib.h>

namespace
{
// Each framework copy (ours and the plug-in's) looks up the window-manager
// protocol atoms once, without creating them, and sets them on every new
// window. A bare Xvfb has no window manager to have created them, and a
// property with atom 0 is a fatal X error, so they are created here first.
// The connection stays open: the server forgets its atoms when its last
// client goes.
struct WindowedHostEnvironment : testsupport::TestEnvironment
{
    WindowedHostEnvironment()
    {
        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
                XInternAtom (display, name, False);
    }

    ~WindowedHostEnvironment() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* const display = XOpenDisplay (nullptr);
    const host::ScopedLv2Home lv2Home;
};
}

std::unique_ptr<testsupport::TestEnvironment> testsupport::makeTestEnvironment()
{
    return std::make_unique<WindowedHostEnvironment>();
}
