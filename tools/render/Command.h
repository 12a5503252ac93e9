#pragma once

// velmora-render's command line, everything main does but installing the
// interrupt handler, so tests and the fuzzer can run it in-process.
namespace velmora::render
{
inline constexpr int errorStatus = 2;
inline constexpr int interruptedStatus = 130; // as a shell shows a death by SIGINT

// Prints errors as one line on standard error and returns the exit status.
int runCommandLine (int argc, char* argv[]);
}
