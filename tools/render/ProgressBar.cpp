/*
 * Keeps a one-line progress bar on standard error by rewriting the same line after a carriage
 * return, for a single render by samples and for a batch by files. Calls to update decide whether
 * draw runs, and draw sets shown, which finish, print and the destructors use to tell whether a
 * line is still open. The batch bar guards its state with a lock; the single bar has none and
 * belongs to one thread.
 */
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

    // Minutes are not folded into hours: 3725.9 s reads 62:05.
    juce::String minutesAndSeconds (double seconds)
    {
        const auto whole = (int) seconds;
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    // fraction has to lie in 0 to 1, or a repeat count turns negative. Truncation keeps the last
    // cell open until the end: 0.5 fills 15 of 30 cells, 0.999 only 29.
    juce::String bar (double fraction)
    {
        const int filled = (int) (fraction * barWidth);
        return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled) + "] ";
    }
}

// total is at least 1, so draw can divide by it for an empty render.
ProgressBar::ProgressBar (bool allowed, juce::int64 totalSamples, double rate)
    : enabled (allowed && ::isatty (STDERR_FILENO) != 0), total (juce::jmax<juce::int64> (1, totalSamples)), sampleRate (rate), startTicks (juce::Time::getHighResolutionTicks())
{
}

// Ends the line when a render is abandoned before finish, as by an exception; finish clears shown,
// so no second newline follows it.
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

void ProgressBar::update (juce::int64 samplesDone)
{
    // Recorded even when no bar is drawn, as getSpeed works from it.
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
        // The throttle may have skipped the last update, so the bar is redrawn full. draw sets
        // shown, hence it is cleared afterwards.
        draw (total);
        std::fputs ("\n", stderr);
        shown = false;
    }
}

void ProgressBar::draw (juce::int64 samplesDone)
{
    const double fraction = juce::jlimit (0.0, 1.0, (double) samplesDone / (double) total);

    juce::String line;
    line << "\r" << bar (fraction) << juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) << "%  "
         << minutesAndSeconds (getElapsedSeconds()) << " elapsed  " << juce::String (getSpeed(), 1) << "x real time ";

    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    shown = true;
}

BatchProgressBar::BatchProgressBar (bool allowed, int files)
    : enabled (allowed && ::isatty (STDERR_FILENO) != 0), totalFiles (juce::jmax (1, files)), startTicks (juce::Time::getHighResolutionTicks())
{
}

BatchProgressBar::~BatchProgressBar() { finish(); }

double BatchProgressBar::getElapsedSeconds() const { return secondsSince (startTicks); }

void BatchProgressBar::update (int done, double seconds)
{
    const juce::ScopedLock sl (lock);
    filesDone = done;
    audioSeconds = seconds;
    if (enabled && (shown || getElapsedSeconds() >= showAfterSeconds))
        draw();
}

void BatchProgressBar::print (const juce::String& line)
{
    const juce::ScopedLock sl (lock);
    // Wipes the bar's line so the message takes its place; the bar is then redrawn on the line
    // below.
    if (shown)
        std::fputs ("\r\033[K", stderr);
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    if (shown)
        draw();
    std::fflush (stderr);
}

void BatchProgressBar::finish()
{
    const juce::ScopedLock sl (lock);
    if (shown)
    {
        draw();
        std::fputs ("\n", stderr);
        shown = false;
    }
}

// The caller must hold lock, as draw reads the counts and sets shown without taking it.
void BatchProgressBar::draw()
{
    const double elapsed = getElapsedSeconds();
    const double speed = elapsed > 0.0 ? audioSeconds / elapsed : 0.0;

    juce::String line;
    line << "\r" << bar ((double) filesDone / (double) totalFiles) << filesDone << "/" << totalFiles << " files  "
         << juce::String (audioSeconds, 1) << " s of audio  " << minutesAndSeconds (elapsed) << " elapsed  "
         << juce::String (speed, 1) << "x real time ";

    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    shown = true;
}
}
