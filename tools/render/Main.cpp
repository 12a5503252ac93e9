// velmora-render: renders audio files, or a built-in demo, through the Velmora
// processor the way a plug-in host does, and optionally draws a decay report.

#include "Command.h"
#include "Render.h"

#include <csignal>

namespace
{
// Only sets the flag: the renders see it between chunks and remove their
// temporary files. A second Ctrl-C stops the process at once.
void onInterrupt (int)
{
    velmora::render::requestInterrupt();
    std::signal (SIGINT, SIG_DFL);
}
}

int main (int argc, char* argv[])
{
    std::signal (SIGINT, onInterrupt);
    return velmora::render::runCommandLine (argc, argv);
}
