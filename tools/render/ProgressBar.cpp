#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace velmora::render
{
namespace
{
    constexpr double showAfterSeconds = 1.0;
    constexpr double redrawSeconds = 0.1;
    constexpr int barWidth = 30;

    double secondsSince (juce::int64 ticks)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - ticks);
    }

    juce::String minutesAndSeconds (double seconds)
    {
        const auto whole = (int) seconds;
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }
}

ProgressBar::ProgressBar (bool allowed, int totalSamples, double rate)
    : enabled (allowed && ::isatty (STDERR_FILENO) != 0), total (juce::jmax (1, totalSamples)), sampleRate (rate), startTicks (juce::Time::getHighResolutionTicks())
{
}

ProgressBar::~ProgressBar()
{
    if (shown)
        std::fputs ("\n", stderr);
}

double ProgressBar::getElapsedSeconds() const { return secondsSince (startTicks); }

double ProgressBar::getSpeed() const
{
    const double elapsed = getElapsedSeconds();
    return elapsed > 0.0 ? ((double) lastSamplesDone / sampleRate) / elapsed : 0.0;
}

void ProgressBar::update (int samplesDone)
{
    lastSamplesDone = samplesDone;
    if (! enabled)
        return;

    // Cheap check first: this runs after every block.
    const auto now = juce::Time::getHighResolutionTicks();
    if (juce::Time::highResolutionTicksToSeconds (now - lastDrawTicks) < redrawSeconds)
        return;

    if (! shown && getElapsedSeconds() < showAfterSeconds)
        return;

    lastDrawTicks = now;
    draw (samplesDone);
}

void ProgressBar::finish()
{
    if (shown)
    {
        draw (total);
        std::fputs ("\n", stderr);
        shown = false;
    }
}

void ProgressBar::draw (int samplesDone)
{
    const double fraction = juce::jlimit (0.0, 1.0, (double) samplesDone / (double) total);
    const int filled = (int) (fraction * barWidth);

    juce::String line;
    line << "\r[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString ("-", barWidth - filled)
         << "] " << juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) << "%  "
         << minutesAndSeconds (getElapsedSeconds()) << " elapsed  " << juce::String (getSpeed(), 1) << "x real time ";

    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    shown = true;
}
}
