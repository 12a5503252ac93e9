/*
 * Renders one input through a HostedReverb into an audio file, with a state file, report picture
 * and octave decay JSON when the job names them. renderFile opens the input or builds the demo,
 * then renderInput sets up the reverb, reads ahead for the tail start, streams chunks to the audio
 * file and the measurements, and adds the other files. These gather in one PendingOutputs,
 * committed as the last step, so an exception on the way never reaches the commit. The interrupt
 * flag is shared by the whole process and ends a render by exception.
 */
#include "Render.h"

#include "DecayReport.h"
#include "DemoSignal.h"
#include "OctaveDecay.h"
#include "RenderError.h"

#include <cmath>

namespace velmora::render
{
namespace
{
    // Nothing sets this back to false, so after one interrupt any later render in the process also
    // stops at its first chunk.
    std::atomic<bool> interrupted { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

    juce::String seconds (double value) { return juce::String (value, 2) + " s"; }

    std::string octaveDecayFile (const OctaveDecay& decay, double sampleRate, HostedReverb& host)
    {
        std::vector<std::pair<std::string, std::string>> info { { "selection", host.describeSelection().toStdString() },
                                                                { "sampleRate", juce::String (sampleRate, 0).toStdString() } };
        // Ids the processor has no parameter for are left out of the JSON instead of failing the
        // render.
        for (auto* id : ParameterIds::all)
            if (auto* parameter = host.getProcessor().getParameterState().getParameter (id))
                info.emplace_back (id, (parameter->getCurrentValueAsText() + parameter->getLabel()).toStdString());
        return octaveDecayJson (decay, info);
    }
}

void requestInterrupt() noexcept { interrupted.store (true); }
bool interruptRequested() noexcept { return interrupted.load(); }

std::shared_ptr<const juce::MemoryBlock> readState (const RenderOptions& options)
{
    if (options.statePath.isEmpty())
        return {};
    // A relative path is resolved against the working directory, an absolute one is used as it
    // stands. The block is const and shared, so many jobs can hold it without copying.
    return std::make_shared<const juce::MemoryBlock> (HostedReverb::readStateFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.statePath)));
}

void configure (HostedReverb& host, const RenderOptions& options, const juce::MemoryBlock* state, const WarningSink& warn)
{
    if (state != nullptr)
        host.loadState (*state);
    if (options.preset)
        host.selectPreset (*options.preset);

    for (auto& [id, value] : options.settings)
    {
        const auto applied = host.applySetting (id, value);
        // Without a sink the value has still been applied; only the messages are dropped.
        if (! warn)
            continue;
        // Clamping is tested first, so a value that was both clamped and snapped gives one
        // warning, not two.
        if (applied.clamped)
            warn (applied.parameterId + "=" + value + " is outside " + applied.rangeText + "; using " + applied.shownValue);
        else if (applied.snapped)
            warn (applied.parameterId + "=" + value + " is between steps; using " + applied.shownValue);
    }
}

InputFile openDemo (const RenderOptions& options)
{
    auto demo = makeDemoSignal (options.sampleRate.value_or (demoSampleRate));

    InputFile input;
    input.sampleRate = demo.sampleRate;
    input.numChannels = 1;
    input.bitsPerSample = 24;
    // The length has to be taken before the samples are moved into the reader below. Making both
    // lengths equal keeps renderInput from reporting the demo as cut short.
    input.lengthInSamples = input.declaredLength = (juce::int64) demo.samples.size();
    input.reader = std::make_unique<SamplesReader> (std::move (demo.samples), input.sampleRate);
    return input;
}

FileResult renderFile (const FileJob& job, const RenderOptions& options, const WarningSink& warn, RenderProgress& progress)
{
    const bool isDemo = job.input == juce::File();
    return renderInput (isDemo ? openDemo (options) : AudioFiles().open (job.input), job, options, warn, progress);
}

FileResult renderInput (InputFile input, const FileJob& job, const RenderOptions& options, const WarningSink& warn, RenderProgress& progress)
{
    const bool isDemo = job.input == juce::File();
    AudioFiles files;
    auto& outputFormat = files.formatFor (job.output);
    // The demo passes no input here, so its nominal bit depth is not offered as a guide for the
    // output.
    const int bits = files.chooseBitDepth (outputFormat, options.format, isDemo ? nullptr : &input);

    FileResult result;
    result.sampleRate = input.sampleRate;
    result.bitsPerSample = bits;
    result.inputSamples = input.lengthInSamples;

    // At 48000 Hz, 480000 declared samples with 360000 present report 10.00 s declared, 2.50 s
    // (120000 samples) missing and 7.50 s rendered. The text is kept in the result even when warn
    // is empty.
    if (input.lengthInSamples < input.declaredLength)
    {
        const auto missing = input.declaredLength - input.lengthInSamples;
        result.warning = quoted (job.input) + " is damaged or cut short: its header declares "
                         + seconds ((double) input.declaredLength / input.sampleRate) + " but "
                         + seconds ((double) missing / input.sampleRate) + " (" + juce::String (missing)
                         + " samples) are missing; rendering the " + seconds ((double) input.lengthInSamples / input.sampleRate) + " that are there";
        if (warn)
            warn (result.warning);
    }

    HostedReverb host;
    configure (host, options, job.state.get(), job.settingsWarned ? WarningSink() : warn);
    host.prepare (input.numChannels, input.sampleRate, options.blockSize);

    // Asked for only once the settings are in and the host is prepared, so the reported tail can
    // reflect them.
    result.tailSeconds = options.tailSeconds.value_or (host.getReportedTailSeconds());
    // Rounded up so a fractional sample does not shorten the tail: 2.00001 s at 44100 Hz is
    // 88200.441 samples and becomes 88201.
    const auto tailSamples = (juce::int64) std::ceil (result.tailSeconds * input.sampleRate);
    result.totalSamples = input.lengthInSamples + tailSamples;
    result.selection = host.describeSelection();

    // Declared in this order so the output stream is closed before its temporary file goes.
    PendingOutputs outputs;
    AudioOutput audio (outputs.reserve (job.output, "output"), outputFormat, input.sampleRate, bits, quoted (job.output));

    std::optional<RenderAnalysis> analysis;
    if (job.analyse || job.report != juce::File())
        analysis.emplace (input.numChannels, result.totalSamples);

    // One measurement of the tail for the report, the level summary and the
    // octave bands: the tail start is read ahead from the input. A silent input
    // has no tail: everything after it is measured, and nothing fits.
    const bool octaveBands = job.octaveDecay != juce::File();
    juce::int64 tailStart = -1;
    std::optional<OctaveDecayAccumulator> tail;
    if (analysis || octaveBands)
    {
        tailStart = readTailStart (*input.reader, input.lengthInSamples, input.numChannels);
        // Two channels, matching the two output pointers passed to process below. tailStart itself
        // stays negative for a silent input, which is how broadbandDecay knows to give no curve.
        tail.emplace (input.sampleRate, 2, tailStart < 0 ? input.lengthInSamples : tailStart, 0.001, octaveBands ? DecayBands::octaves : DecayBands::broadbandOnly);
    }

    // The clock starts after the read-ahead, so the speed covers rendering and writing the audio
    // but not the search for the tail.
    const auto startTicks = juce::Time::getHighResolutionTicks();
    progress.started (result.totalSamples, input.sampleRate);

    host.render (*input.reader, input.lengthInSamples, tailSamples, [&] (const HostedReverb::Chunk& chunk)
                 {
                     // Checked before the chunk is written; the exception leaves through
                     // host.render and unwinds the open output and its temporary file.
                     if (interruptRequested())
                         throw RenderInterrupted();

                     audio.write (chunk.output, chunk.numSamples);
                     if (analysis)
                     {
                         analysis->addInput (chunk.input, chunk.inputSamples);
                         analysis->addOutput (chunk.output, chunk.numSamples);
                     }
                     if (tail)
                         tail->process ({ chunk.output.getReadPointer (0), chunk.output.getReadPointer (1) }, chunk.numSamples);
                     progress.advanced (chunk.position + chunk.numSamples); });

    audio.finish();

    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    // Tail included: 240000 samples at 48000 Hz rendered in 0.5 s give a speed of 10.
    result.speed = elapsed > 0.0 ? ((double) result.totalSamples / input.sampleRate) / elapsed : 0.0;

    if (job.saveState != juce::File())
        outputs.add (job.saveState, host.saveState(), "state file");

    // tail exists whenever analysis or octaveBands is set, so the empty fallback is made only when
    // neither block below will read it.
    const auto measured = tail ? tail->analyse() : OctaveDecay();
    if (analysis)
    {
        const auto decay = broadbandDecay (measured, tailStart, input.sampleRate);
        result.inputLevels = analysis->inputLevels;
        result.outputLevels = analysis->outputLevels;
        result.fit = decay.fit;

        if (job.report != juce::File())
        {
            ReportText text;
            text.inputName = isDemo ? juce::String ("built-in demo") : job.input.getFileName();
            text.outputName = job.output.getFileName();
            text.selection = result.selection;
            text.formatSummary = describeFormat (result);
            if (auto* decayParameter = host.getProcessor().getParameterState().getParameter (ParameterIds::lateDecay))
                text.decaySetting = decayParameter->getCurrentValueAsText() + decayParameter->getLabel();

            outputs.add (job.report, drawReportPng (analysis->inputWaveform, analysis->outputWaveform, result.totalSamples, decay, text), "report");
        }
    }

    if (octaveBands)
    {
        const auto json = octaveDecayFile (measured, input.sampleRate, host);
        // MemoryBlock copies the bytes, so the local string need not outlive this block.
        outputs.add (job.octaveDecay, juce::MemoryBlock (json.data(), json.size()), "decay file");
        result.octaveSummary = octaveDecaySummary (measured);
    }

    host.release();
    // Has to stay last: a failure in drawing the report or building the JSON must come before any
    // output is committed.
    outputs.commit();
    return result;
}

// Needs the rate, bit depth, total and tail already filled in. The length includes the tail:
// 153600 input and 96000 tail samples at 48000 Hz read as 5.20 s with 2.00 s tail.
juce::String describeFormat (const FileResult& result)
{
    return juce::String (result.sampleRate, 0) + " Hz, " + AudioFiles::describeBits (result.bitsPerSample) + ", "
           + juce::String ((double) result.totalSamples / result.sampleRate, 2) + " s with " + juce::String (result.tailSeconds, 2) + " s tail";
}
}
