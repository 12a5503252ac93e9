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
    ProgressBar (bool allowed, juce::int64 totalSamples, double sampleRate);
    ~ProgressBar();

    void update (juce::int64 samplesDone);
    void finish();

    double getElapsedSeconds() const;
    double getSpeed() const; // seconds of audio per second of wall time

private:
    void draw (juce::int64 samplesDone);

    bool enabled;
    juce::int64 total;
    double sampleRate;
    juce::int64 startTicks;
    juce::int64 lastDrawTicks = 0;
    juce::int64 lastSamplesDone = 0;
    bool shown = false;
};

// The same for a batch: files done, seconds of audio rendered and the speed
// overall. Drawn by the main thread; messages from the workers go through
// print, which keeps them from running into the bar.
class BatchProgressBar
{
public:
    BatchProgressBar (bool allowed, int totalFiles);
    ~BatchProgressBar();

    void update (int filesDone, double audioSeconds);
    void print (const juce::String& line);
    void finish();

    double getElapsedSeconds() const;

private:
    void draw();

    juce::CriticalSection lock;
    bool enabled;
    int totalFiles;
    int filesDone = 0;
    double audioSeconds = 0.0;
    juce::int64 startTicks;
    bool shown = false;
};
}
