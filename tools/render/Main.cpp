// velmora-render: renders audio files, or a built-in demo, through the Velmora
// processor the way a plug-in host does, and optionally draws a decay report.

#include "Command.h"
#include "Render.h"

#include <csignal>

namespace
{
constexpr int stopSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Only sets the flag: the renders see it between chunks and remove their
// temporary files. A second signal stops the process at once.
void onInterrupt (int)
{
    velmora::render::requestInterrupt();
    for (int s : stopSignals)
        std::signal (s, SIG_DFL);
}
}

int main (int argc, char* argv[])
{
    // A kill from a script or a closed terminal must not leave hidden files either.
    for (int s : stopSignals)
        std::signal (s, onInterrupt);
    return velmora::render::runCommandLine (argc, argv);
}
