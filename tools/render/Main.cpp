// velmora-render: renders audio files, or a built-in demo, through the Velmora
// processor the way a plug-in host does, and optionally draws a decay report.

#include "Command.h"
#include "Render.h"

#include <csignal>

namespace
{
// Only sets the flag: the renders see it between chunks and remove their temporary files.
void onInterrupt (int) { velmora::render::requestInterrupt(); }
}

int main (int argc, char* argv[])
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
    return velmora::render::runCommandLine (argc, argv);
}
