#pragma once

#include "AudioFiles.h"
#include "DecayAnalysis.h"
#include "HostedReverb.h"
#include "RenderAnalysis.h"
#include "RenderOptions.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// One input rendered to its output, with its report and level summary: the
// part of velmora-render that single-file and batch mode share.
namespace velmora::render
{
// Set from the SIGINT handler; every render checks it between chunks.
void requestInterrupt() noexcept;
bool interruptRequested() noexcept;

// Thrown by a render that saw the interrupt; its temporary files are removed on the way out.
struct RenderInterrupted
{
};

// What one render writes. An empty `input` renders the built-in demo.
struct FileJob
{
    juce::File input;
    juce::File output;
    juce::File report; // empty: no picture
    juce::File saveState; // empty: no state file
    juce::File octaveDecay; // empty: no octave-band decay
    bool analyse = false; // levels and RT60 for --report-json
    bool settingsWarned = false; // a batch has shown the settings' warnings once already
    std::shared_ptr<const juce::MemoryBlock> state; // the --state block as readState read it; empty: none
};

struct FileResult
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 inputSamples = 0;
    juce::int64 totalSamples = 0;
    double tailSeconds = 0.0;
    juce::String selection;
    juce::String warning; // the input was cut short
    double speed = 0.0; // seconds of audio per second of wall time
    Levels inputLevels, outputLevels;
    DecayFit fit;
    juce::String octaveSummary; // "RT60 (T30) 1.23 s; 125 Hz 1.50 s, ..." when measured
};

// Told how far a render has got, from the thread that renders.
struct RenderProgress
{
    virtual ~RenderProgress() = default;
    virtual void started (juce::int64 totalSamples, double sampleRate) = 0;
    virtual void advanced (juce::int64 samplesDone) = 0;
};

using WarningSink = std::function<void (const juce::String&)>;

// The --state file, read and checked once for a whole run however many files it
// renders; empty when none is named. Throws RenderError.
std::shared_ptr<const juce::MemoryBlock> readState (const RenderOptions& options);

// Settings in the tool's order: the saved state read by readState first (if
// any), then a preset over it, then single parameters; clamped or snapped
// values are reported to `warn` (which may be empty).
void configure (HostedReverb& host, const RenderOptions& options, const juce::MemoryBlock* state, const WarningSink& warn);

// The demo as an input, at --rate or 48 kHz.
InputFile openDemo (const RenderOptions& options);

// Renders `job` through its own processor instance. Throws RenderError (one
// line) or RenderInterrupted; either way nothing of this job is left on disk.
FileResult renderFile (const FileJob& job, const RenderOptions& options, const WarningSink& warn, RenderProgress& progress);

// The same from an input already opened (or made up, as the tests do); `job.input` only names it.
FileResult renderInput (InputFile input, const FileJob& job, const RenderOptions& options, const WarningSink& warn, RenderProgress& progress);

// "48000 Hz, 24-bit, 5.20 s with 2.00 s tail" for the report.
juce::String describeFormat (const FileResult& result);
}
