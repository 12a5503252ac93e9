#pragma once

#include <csignal>
#include <functional>
#include <iterator>

// SIGTERM, SIGINT and SIGHUP end the application as closing its window does.
// The handler does nothing but write a byte into a pipe; the message loop
// watches the pipe's other end and calls onQuit on the message thread. A
// second signal of the same kind takes its default action, so a hung
// shutdown can still be interrupted.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    static void handleSignal (int);
    void drain();

    static constexpr int signalsHandled[] { SIGTERM, SIGINT, SIGHUP };

    std::function<void()> onQuit;
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction previous[std::size (signalsHandled)] {};
};
