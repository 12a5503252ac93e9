#pragma once

#include <juce_core/juce_core.h>

namespace velmora::render
{
// A one-line progress bar on standard error: percentage, elapsed time and
// speed as a multiple of real time. It stays hidden for renders that finish
// within a second, with --quiet, and when standard error is not a terminal.
class ProgressBar
{
public:
    ProgressBar (bool allowed, int totalSamples, double sampleRate);
    ~ProgressBar();

    void update (int samplesDone);
    void finish();

    double getElapsedSeconds() const;
    double getSpeed() const; // seconds of audio per second of wall time

private:
    void draw (int samplesDone);

    bool enabled;
    int total;
    double sampleRate;
    juce::int64 startTicks;
    juce::int64 lastDrawTicks = 0;
    int lastSamplesDone = 0;
    bool shown = false;
};
}
