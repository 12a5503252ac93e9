// velmora-render: renders audio files, or a built-in demo, through the Velmora
// processor the way a plug-in host does, and optionally draws a decay report.

#include "AudioFiles.h"
#include "DecayReport.h"
#include "DemoSignal.h"
#include "HostedReverb.h"
#include "OctaveDecay.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderOptions.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace velmora::render
{
namespace
{
    // Shared by both handlers in main, so a script sees one status for every reported failure.
    constexpr int errorStatus = 2;

    // Goes to stderr, which keeps warnings out of lists and summaries piped from stdout.
    void warn (const juce::String& message) { std::fprintf (stderr, "velmora-render: %s\n", message.toRawUTF8()); }

    void say (const RenderOptions& options, const juce::String& message)
    {
        if (! options.quiet)
            std::printf ("%s\n", message.toRawUTF8());
    }

    // An absolute path passes through unchanged, because getChildFile ignores the parent for one.
    juce::File resolve (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // NAME.EXT -> NAME-velmora.EXT beside the input.
    juce::File defaultOutputFor (const juce::File& input)
    {
        // "take.wav" becomes "take-velmora.wav". Keeping the extension matters, as the output
        // format is looked up from this file.
        return input.getSiblingFile (input.getFileNameWithoutExtension() + "-velmora" + input.getFileExtension());
    }

    // Measures the tail of `output` in octave bands and queues the JSON; returns the one-line summary.
    juce::String addOctaveDecay (PendingOutputs& outputs,
                                 const juce::File& target,
                                 const InputAudio& input,
                                 const juce::AudioBuffer<float>& output,
                                 HostedReverb& host)
    {
        // These vectors only borrow channel pointers, so both buffers must stay alive and
        // unresized until the accumulator has run.
        std::vector<const float*> inputs, channels;
        for (int c = 0; c < input.samples.getNumChannels(); ++c)
            inputs.push_back (input.samples.getReadPointer (c));
        for (int c = 0; c < output.getNumChannels(); ++c)
            channels.push_back (output.getReadPointer (c));

        // A silent input has no tail: everything after it is measured, and nothing fits, as in the report.
        const int tailStart = findTailStart (inputs, input.samples.getNumSamples());
        // A negative start means that no tail start was found; the input's length then stands in
        // for it.
        OctaveDecayAccumulator accumulator (input.sampleRate,
                                            output.getNumChannels(),
                                            tailStart < 0 ? input.samples.getNumSamples() : tailStart);
        accumulator.process (channels, output.getNumSamples());
        const auto decay = accumulator.analyse();

        // Setting values are read from the host at this moment, so the host must still hold the
        // settings the output was rendered with.
        std::vector<std::pair<std::string, std::string>> info { { "selection", host.describeSelection().toStdString() },
                                                                { "sampleRate", juce::String (input.sampleRate, 0).toStdString() } };
        for (auto* id : ParameterIds::all)
            if (auto* parameter = host.getProcessor().getParameterState().getParameter (id))
                info.emplace_back (id, (parameter->getCurrentValueAsText() + parameter->getLabel()).toStdString());

        const auto json = octaveDecayJson (decay, info);
        // The block copies the JSON bytes, so the string may go away before the queued file is
        // written.
        outputs.add (target, juce::MemoryBlock (json.data(), json.size()), "decay file");
        return octaveDecaySummary (decay);
    }

    // Works in stages: resolve and check the targets, obtain the input, apply settings, prepare,
    // render, queue the results, commit. A failure at any stage is thrown to main, which turns it
    // into the exit status.
    int run (RenderOptions& options)
    {
        // Declared before the host so that it is destroyed after it: the processor needs JUCE's
        // message thread set up for its whole life.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;

        HostedReverb host;

        // Both lists can be asked for together. They need a processor but no audio, so this
        // returns before any path is resolved.
        if (options.listPresets || options.listParameters)
        {
            if (options.listPresets)
                std::printf ("%s", host.describePresets().toRawUTF8());
            if (options.listParameters)
                std::printf ("%s", host.describeParameters().toRawUTF8());
            return 0;
        }

        AudioFiles files;
        // No input path selects the demo, and the choices below on names, rate and bit depth
        // follow from this flag.
        const bool isDemo = options.inputPath.isEmpty();

        if (! isDemo && options.sampleRate)
            throw RenderError ("--rate sets the rate of the built-in demo; an input file keeps its own rate");

        // Every target is checked before any work, so a typo costs nothing.
        const auto inputFile = isDemo ? juce::File() : resolve (options.inputPath);
        // An explicit path wins, then the demo's fixed name, then a name derived from the input.
        const auto outputFile = options.outputPath.isNotEmpty() ? resolve (options.outputPath)
                                : isDemo                        ? resolve (demoFileName)
                                                                : defaultOutputFor (inputFile);
        auto& outputFormat = files.formatFor (outputFile);
        PendingOutputs::checkWritable (outputFile, "output");

        // An empty File marks an output that was not requested; each later step tests for it.
        const auto reportFile = options.reportPath.isNotEmpty() ? resolve (options.reportPath) : juce::File();
        const auto saveStateFile = options.saveStatePath.isNotEmpty() ? resolve (options.saveStatePath) : juce::File();
        if (reportFile != juce::File())
            PendingOutputs::checkWritable (reportFile, "report");
        if (saveStateFile != juce::File())
            PendingOutputs::checkWritable (saveStateFile, "state file");
        const auto octaveDecayFile = options.octaveDecayPath.isNotEmpty() ? resolve (options.octaveDecayPath) : juce::File();
        if (octaveDecayFile != juce::File())
            PendingOutputs::checkWritable (octaveDecayFile, "decay file");

        // Compares resolved paths, so a relative and an absolute spelling of the same path are
        // caught.
        if (! isDemo && outputFile == inputFile)
            throw RenderError ("the output '" + outputFile.getFullPathName().toStdString() + "' would overwrite the input");

        InputAudio input;
        if (isDemo)
        {
            // Without a requested rate the demo is made at its own default.
            auto demo = makeDemoSignal (options.sampleRate.value_or (demoSampleRate));
            input.sampleRate = demo.sampleRate;
            input.bitsPerSample = 24;
            // The demo is mono, so prepare will negotiate a mono input for it.
            input.samples.setSize (1, (int) demo.samples.size());
            input.samples.copyFrom (0, 0, demo.samples.data(), (int) demo.samples.size());
        }
        else
        {
            input = files.read (inputFile);
        }

        // The null pointer says there is no source file whose bit depth could guide the choice.
        const int bits = files.chooseBitDepth (outputFormat, options.format, isDemo ? nullptr : &input);

        // Settings: a saved state first, then a preset over it, then single parameters.
        if (options.statePath.isNotEmpty())
            host.loadState (resolve (options.statePath));
        if (options.preset)
            host.selectPreset (*options.preset);

        // Applied in list order, so a later entry for the same id overrides an earlier one. An
        // unknown id or unreadable value throws and ends the run before rendering.
        for (auto& [id, value] : options.settings)
        {
            const auto applied = host.applySetting (id, value);
            // The value in effect is printed as the plug-in shows it. Being clamped or snapped is
            // only a warning, and the render goes on.
            if (applied.clamped && ! options.quiet)
                warn (applied.parameterId + "=" + value + " is outside " + applied.rangeText + "; using " + applied.shownValue);
            else if (applied.snapped && ! options.quiet)
                warn (applied.parameterId + "=" + value + " is between steps; using " + applied.shownValue);
        }

        const int numInputs = input.samples.getNumChannels();
        // Comes after the settings, so that prepareToPlay starts from their final values. An input
        // with more than two channels is refused here.
        host.prepare (numInputs, input.sampleRate, options.blockSize);

        // The reported tail is the one for the current settings, so it must be asked for after
        // they are applied. A tail given by the user takes its place.
        const double tailSeconds = options.tailSeconds.value_or (host.getReportedTailSeconds());
        // Rounds up so that the tail is never shorter than asked: 0.0001 s at 44100 Hz is 4.41
        // samples and becomes 5.
        const auto tailSamples = (int) std::ceil (tailSeconds * input.sampleRate);
        const int totalSamples = input.samples.getNumSamples() + tailSamples;

        // Two channels whatever the input has, matching the stereo output that prepare negotiates.
        juce::AudioBuffer<float> output (2, totalSamples);
        output.clear();

        ProgressBar progress (! options.quiet, totalSamples, input.sampleRate);
        host.render (input.samples, output, [&progress] (int done)
                     { progress.update (done); });
        progress.finish();
        const double speed = progress.getSpeed();

        // Results are only queued from here on. If encoding, measuring or drawing throws, commit
        // is never reached.
        PendingOutputs outputs;
        outputs.add (outputFile, files.encode (outputFormat, output, input.sampleRate, bits), "output");

        // Taken from the host after all settings were applied, so the saved state includes preset
        // and single changes.
        if (saveStateFile != juce::File())
            outputs.add (saveStateFile, host.saveState(), "state file");

        juce::String reportSummary;
        if (reportFile != juce::File())
        {
            const auto decay = measureDecay (input.samples, output, input.sampleRate);

            ReportText text;
            text.inputName = isDemo ? juce::String ("built-in demo") : inputFile.getFileName();
            text.outputName = outputFile.getFileName();
            text.selection = host.describeSelection();
            text.formatSummary = juce::String (input.sampleRate, 0) + " Hz, " + AudioFiles::describeBits (bits) + ", "
                                 + juce::String ((double) totalSamples / input.sampleRate, 2) + " s with "
                                 + juce::String (tailSeconds, 2) + " s tail";
            // If the parameter is not found, the report's decay setting simply keeps its default
            // text.
            if (auto* decayParameter = host.getProcessor().getParameterState().getParameter (ParameterIds::lateDecay))
                text.decaySetting = decayParameter->getCurrentValueAsText() + decayParameter->getLabel();

            outputs.add (reportFile, drawReportPng (input.samples, output, decay, text), "report");
            // A failed fit has no usable time, so the summary says so in place of a number.
            reportSummary = decay.fit.valid ? "RT60 " + juce::String (decay.fit.rt60Seconds, 2) + " s (" + decay.fit.method + ")"
                                            : juce::String ("RT60 not measurable");
        }

        const auto octaveDecaySummary = octaveDecayFile != juce::File() ? addOctaveDecay (outputs, octaveDecayFile, input, output, host)
                                                                        : juce::String();

        // Comes before the files are written, but the parameters can still be read: the summary
        // below asks the host for its selection.
        host.release();
        outputs.commit();

        // Printed only after commit has returned, so a failed write gives an error and no success
        // line.
        say (options, "velmora-render: " + juce::String (isDemo ? "built-in demo" : inputFile.getFileName()) + " -> " + outputFile.getFullPathName() + " (" + juce::String (input.sampleRate, 0) + " Hz, " + AudioFiles::describeBits (bits) + ", " + juce::String ((double) totalSamples / input.sampleRate, 2) + " s incl. " + juce::String (tailSeconds, 2) + " s tail, " + host.describeSelection() + ", " + juce::String (speed, 1) + "x real time)");
        if (saveStateFile != juce::File())
            say (options, "velmora-render: state saved to " + saveStateFile.getFullPathName());
        if (reportFile != juce::File())
            say (options, "velmora-render: report " + reportFile.getFullPathName() + ", " + reportSummary);
        if (octaveDecayFile != juce::File())
            say (options, "velmora-render: decay " + octaveDecayFile.getFullPathName() + ", " + octaveDecaySummary);
        return 0;
    }
}
}

int main (int argc, char* argv[])
{
    using namespace velmora::render;

    // Parsing sits inside the block too, so a bad command line ends in the same message style and
    // status as a failed render.
    try
    {
        auto options = parseCommandLine (argc, argv);

        // Help is tested first and wins when both help and version are asked for; neither creates
        // a processor.
        if (options.showHelp)
        {
            // Passed as an argument, not as the format, so a percent sign in the text prints as it
            // is.
            std::printf ("%s", helpText().toRawUTF8());
            return 0;
        }

        if (options.showVersion)
        {
            std::printf ("velmora-render %s\n", JucePlugin_VersionString);
            return 0;
        }

        return run (options);
    }
    catch (const RenderError& e)
    {
        // These messages are already worded for the user. This handler stands first so that the
        // general one cannot take them and add its prefix.
        warn (e.what());
        return errorStatus;
    }
    catch (const std::exception& e)
    {
        warn (juce::String ("unexpected failure: ") + e.what());
        return errorStatus;
    }
}
