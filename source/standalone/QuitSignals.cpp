#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace
{
// Read by the handler, so a plain lock-free value.
volatile std::sig_atomic_t wakeFd = -1;
}

QuitSignals::QuitSignals (std::function<void()> onQuitToUse)
    : onQuit (std::move (onQuitToUse))
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default action

    readEnd = ends[0];
    writeEnd = ends[1];
    wakeFd = writeEnd;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int)
                                              { drain(); });

    struct sigaction action
    {
    };
    action.sa_handler = &QuitSignals::handleSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = static_cast<int> (SA_RESTART | SA_RESETHAND);

    for (size_t i = 0; i < std::size (signalsHandled); ++i)
        sigaction (signalsHandled[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    // The handlers go before the pipe closes: a late signal must never write
    // into a descriptor that has since been reused.
    for (size_t i = 0; i < std::size (signalsHandled); ++i)
        sigaction (signalsHandled[i], &previous[i], nullptr);

    wakeFd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::handleSignal (int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (wakeFd, &byte, 1);
    errno = savedErrno;
}

void QuitSignals::drain()
{
    char bytes[16];
    bool signalled = false;

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        signalled = true;

    if (signalled && onQuit != nullptr)
        onQuit();
}
