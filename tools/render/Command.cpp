/*
 * Turns a parsed command line into one render or a batch of them, and turns whatever goes wrong
 * into a message on stderr and an exit status. runCommandLine answers help and version itself and
 * hands the rest to run, which lists presets or parameters, or picks renderBatch when an output
 * folder is given and renderOne otherwise. Both modes settle and check paths before rendering,
 * pass a FileJob per file to renderFile, and collect Outcome records for the JSON level summary.
 * In a batch, worker threads share the outcome list, an atomic index and atomic counters, while
 * the main thread draws the bar and writes the shared extras once all workers have joined. Errors
 * travel as exceptions, caught per file in a batch and at the top otherwise.
 */
#include "Command.h"

#include "ProgressBar.h"
#include "Render.h"
#include "RenderError.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace velmora::render
{
namespace
{
    // Warnings and errors go to stderr, so they stay out of the listings and summaries that are
    // printed on stdout.
    void warn (const juce::String& message) { std::fprintf (stderr, "velmora-render: %s\n", message.toRawUTF8()); }

    void say (const RenderOptions& options, const juce::String& message)
    {
        if (! options.quiet)
            std::printf ("%s\n", message.toRawUTF8());
    }

    // An absolute path comes back unchanged; a relative one is taken from the working directory.
    // An empty path would give the working directory itself, so callers test for emptiness first.
    juce::File resolve (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // NAME.EXT -> NAME-velmora.EXT in `folder`.
    juce::File derivedOutput (const juce::File& input, const juce::File& folder, const RenderOptions& options)
    {
        // Only the last extension is split off, so take.2.wav becomes take.2-velmora.wav. Keeping
        // the extension also keeps the container format, since that is chosen by extension.
        return folder.getChildFile (input.getFileNameWithoutExtension() + options.suffix + input.getFileExtension());
    }

    // The extension is replaced, not appended, so kick-velmora.wav and kick-velmora.aiff share the
    // report kick-velmora.png. renderBatch catches that clash.
    juce::File reportBeside (const juce::File& output)
    {
        return output.withFileExtension ("png");
    }

    // --- where a run writes -------------------------------------------------------------

    // The files the options name besides the audio, resolved and checked before
    // any work, in single-file and batch mode alike. A batch's folder may be
    // missing: it is made, in a parent that exists, once every check has passed.
    struct Targets
    {
        juce::File folder; // -d; empty in single-file mode
        // True only when checkTargets found the folder missing and its parent fit to hold it. It
        // stays false in single-file mode, which has no folder.
        bool folderToMake = false;
        juce::File report, saveState, levelSummary, octaveDecay; // empty: not asked for

        void check (const juce::File& target, const juce::String& what) const
        {
            // A file directly inside a folder still to be made can't be checked yet, because
            // checkWritable rejects a target whose folder is missing. Only direct children are
            // excused: with a missing folder out, out/levels.json passes here, while
            // out/sub/levels.json is checked and refused.
            if (target == juce::File() || (folderToMake && target.getParentDirectory() == folder))
                return;
            PendingOutputs::checkWritable (target, what);
        }

        // Separate from the checks so that renderBatch can call it after the settings have been
        // accepted too; a bad option then leaves no empty folder behind.
        void makeFolder() const
        {
            if (folderToMake && ! folder.createDirectory())
                throw RenderError ("cannot make the folder " + quoted (folder).toStdString());
        }
    };

    // Only looks and throws; nothing on disk is changed here. An existing folder is accepted as it
    // is, and a missing one needs a parent that exists, so at most one level is created.
    Targets checkTargets (const RenderOptions& options)
    {
        Targets targets;
        if (options.outputDir.isNotEmpty())
        {
            targets.folder = resolve (options.outputDir);
            const auto parent = targets.folder.getParentDirectory();
            if (targets.folder.existsAsFile())
                throw RenderError ("cannot write into " + quoted (targets.folder).toStdString() + ": it is a file, not a folder");
            if (! targets.folder.isDirectory())
            {
                if (! parent.isDirectory())
                    throw RenderError ("cannot make the folder " + quoted (targets.folder).toStdString() + ": its parent " + quoted (parent).toStdString() + " does not exist");
                // Creating an entry in a directory takes both write and search permission on it,
                // hence the two flags.
                if (::access (parent.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
                    throw RenderError ("cannot make the folder " + quoted (targets.folder).toStdString() + ": its parent " + quoted (parent).toStdString() + " is not writable");
                targets.folderToMake = true;
            }
        }

        // An option that was not given must stay an empty File, which the rest of the code reads
        // as "not asked for"; resolve would turn it into the working directory.
        const auto named = [] (const juce::String& path)
        { return path.isNotEmpty() ? resolve (path) : juce::File(); };
        targets.report = named (options.reportPath);
        targets.saveState = named (options.saveStatePath);
        targets.levelSummary = named (options.reportJsonPath);
        targets.octaveDecay = named (options.octaveDecayPath);

        targets.check (targets.report, "report");
        targets.check (targets.saveState, "state file");
        targets.check (targets.levelSummary, "level summary");
        targets.check (targets.octaveDecay, "decay file");
        return targets;
    }

    // --- the level summary for scripts -------------------------------------------------

    juce::var decibels (double linear) { return linear > 0.0 ? juce::var (20.0 * std::log10 (linear)) : juce::var(); }

    // How one job ended. A rendered file has a result and a failed one has an error text; describe
    // decides between the two by the result alone.
    struct Outcome
    {
        FileJob job;
        std::optional<FileResult> result;
        juce::String error;
    };

    juce::var describe (const Outcome& outcome)
    {
        auto* entry = new juce::DynamicObject();
        // The var takes shared ownership of the new object, so the raw pointer is good only while
        // this var or a copy of it lives.
        juce::var object (entry);
        entry->setProperty ("input", outcome.job.input == juce::File() ? juce::String ("built-in demo") : outcome.job.input.getFullPathName());
        entry->setProperty ("output", outcome.job.output.getFullPathName());

        // Failed entries stop after the error, so scripts should read status before looking for
        // any level.
        if (! outcome.result)
        {
            entry->setProperty ("status", "failed");
            entry->setProperty ("error", outcome.error);
            return object;
        }

        const auto& r = *outcome.result;
        entry->setProperty ("status", "rendered");
        if (r.warning.isNotEmpty())
            entry->setProperty ("warning", r.warning);
        entry->setProperty ("sampleRate", r.sampleRate);
        entry->setProperty ("bitsPerSample", r.bitsPerSample);
        entry->setProperty ("inputSeconds", (double) r.inputSamples / r.sampleRate);
        entry->setProperty ("lengthSeconds", (double) r.totalSamples / r.sampleRate);
        entry->setProperty ("tailSeconds", r.tailSeconds);
        entry->setProperty ("inputPeak", (double) r.inputLevels.peak);
        // decibels returns a void var for zero, written as null in the JSON, because silence has
        // no finite level. A peak of 0.5 gives about -6.02.
        entry->setProperty ("inputPeakDb", decibels (r.inputLevels.peak));
        entry->setProperty ("inputRms", r.inputLevels.rms());
        entry->setProperty ("inputRmsDb", decibels (r.inputLevels.rms()));
        entry->setProperty ("outputPeak", (double) r.outputLevels.peak);
        entry->setProperty ("outputPeakDb", decibels (r.outputLevels.peak));
        entry->setProperty ("outputRms", r.outputLevels.rms());
        entry->setProperty ("outputRmsDb", decibels (r.outputLevels.rms()));
        // Both RT60 keys are present in every rendered entry and are null when the decay could not
        // be fitted, so a script can tell "not measurable" from a missing key.
        entry->setProperty ("rt60Seconds", r.fit.valid ? juce::var (r.fit.rt60Seconds) : juce::var());
        entry->setProperty ("rt60Method", r.fit.valid ? juce::var (juce::String (r.fit.method)) : juce::var());
        return object;
    }

    // Entries keep the order of the outcomes, which in a batch is the order of the inputs and not
    // the order in which workers finished. Skipped files are listed as well.
    juce::MemoryBlock levelSummary (const std::vector<Outcome>& outcomes)
    {
        juce::Array<juce::var> files;
        for (auto& outcome : outcomes)
            files.add (describe (outcome));

        auto* top = new juce::DynamicObject();
        juce::var root (top);
        top->setProperty ("files", files);

        const auto text = juce::JSON::toString (root) + "\n";
        // The size is in bytes and leaves out the terminating zero. The block copies the text, so
        // it may outlive the local string.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // --- one file ------------------------------------------------------------------------

    struct BarProgress : RenderProgress
    {
        explicit BarProgress (bool shown)
            : allowed (shown) {}

        // The bar can only be built here, since the length and rate are known once the render
        // starts. advanced relies on it and must not be called earlier.
        void started (juce::int64 totalSamples, double sampleRate) override { bar.emplace (allowed, totalSamples, sampleRate); }
        void advanced (juce::int64 samplesDone) override { bar->update (samplesDone); }

        bool allowed;
        std::optional<ProgressBar> bar;
    };

    // Settles the paths, renders, writes the level summary if asked, then reports. Failures leave
    // as exceptions, so the only value returned is 0.
    int renderOne (const RenderOptions& options)
    {
        const bool isDemo = options.inputPath.isEmpty();

        // Every target is checked before any work, so a typo costs nothing.
        FileJob job;
        // An empty input File stands for the demo from here on; describe tests for the same thing.
        job.input = isDemo ? juce::File() : resolve (options.inputPath);
        job.output = options.outputPath.isNotEmpty() ? resolve (options.outputPath)
                     : isDemo                        ? resolve (demoFileName)
                                                     : derivedOutput (job.input, job.input.getParentDirectory(), options);
        // Called only for its exception on an unknown extension. The format it returns belongs to
        // the temporary AudioFiles, so the reference must not be kept.
        AudioFiles().formatFor (job.output);
        PendingOutputs::checkWritable (job.output, "output");

        const auto targets = checkTargets (options);
        // A report path named explicitly wins over the option to put the report beside the output.
        job.report = targets.report != juce::File() ? targets.report
                     : options.reportBesideOutput   ? reportBeside (job.output)
                                                    : juce::File();
        job.saveState = targets.saveState;
        job.octaveDecay = targets.octaveDecay;
        job.analyse = targets.levelSummary != juce::File();
        // They differ only when the report's name was derived from the output; a named one has
        // already passed checkTargets, and two empty ones need no check.
        if (job.report != targets.report)
            PendingOutputs::checkWritable (job.report, "report");
        const auto jsonFile = targets.levelSummary;

        // Covers an output option that names the input, and a derived name that equals it because
        // the suffix is empty.
        if (! isDemo && job.output == job.input)
            throw RenderError ("the output '" + job.output.getFullPathName().toStdString() + "' would overwrite the input");

        job.state = readState (options);

        BarProgress progress (! options.quiet);
        const auto result = renderFile (job, options, options.quiet ? WarningSink() : WarningSink (warn), progress);
        // The bar exists only if the render got as far as calling started.
        if (progress.bar)
            progress.bar->finish();

        if (jsonFile != juce::File())
        {
            PendingOutputs summary;
            summary.add (jsonFile, levelSummary ({ { job, result, {} } }), "level summary");
            summary.commit();
        }

        say (options, "velmora-render: " + juce::String (isDemo ? "built-in demo" : job.input.getFileName()) + " -> " + job.output.getFullPathName() + " (" + juce::String (result.sampleRate, 0) + " Hz, " + AudioFiles::describeBits (result.bitsPerSample) + ", " + juce::String ((double) result.totalSamples / result.sampleRate, 2) + " s incl. " + juce::String (result.tailSeconds, 2) + " s tail, " + result.selection + ", " + juce::String (result.speed, 1) + "x real time)");
        if (job.saveState != juce::File())
            say (options, "velmora-render: state saved to " + job.saveState.getFullPathName());
        if (job.report != juce::File())
            say (options, "velmora-render: report " + job.report.getFullPathName() + ", " + (result.fit.valid ? "RT60 " + juce::String (result.fit.rt60Seconds, 2) + " s (" + result.fit.method + ")" : juce::String ("RT60 not measurable")));
        if (job.octaveDecay != juce::File())
            say (options, "velmora-render: decay " + job.octaveDecay.getFullPathName() + ", " + result.octaveSummary);
        return 0;
    }

    // --- many files ----------------------------------------------------------------------

    // Seconds of audio done across the workers, in microseconds so it can be an atomic integer.
    struct BatchCounters
    {
        std::atomic<int> filesDone { 0 };
        std::atomic<juce::int64> audioMicroseconds { 0 };
    };

    // Feeds one file's progress into the totals shared by all workers. Each render has its own
    // instance, so only the counters need to be atomic.
    struct CountingProgress : RenderProgress
    {
        explicit CountingProgress (BatchCounters& c)
            : counters (c) {}

        void started (juce::int64, double rate) override { sampleRate = rate; }

        void advanced (juce::int64 samplesDone) override
        {
            // The callback gives a running total, so only the growth since the last call is added.
            // At 48000 Hz, 24000 samples give 500000; a later 72000 gives 1500000 and adds
            // 1000000. Truncating the total and not each step keeps rounding errors from piling
            // up. started must have set the rate first.
            const auto now = (juce::int64) ((double) samplesDone * 1.0e6 / sampleRate);
            counters.audioMicroseconds += now - reported;
            reported = now;
        }

        BatchCounters& counters;
        double sampleRate = 1.0;
        juce::int64 reported = 0;
    };

    // Plans all names on one thread, renders on several, and writes the state file and level
    // summary last. One file's failure skips that file only, but makes the whole run return
    // errorStatus.
    int renderBatch (const RenderOptions& options)
    {
        const auto planned = checkTargets (options);
        const auto& folder = planned.folder;
        const auto& jsonFile = planned.levelSummary;
        const auto& stateFile = planned.saveState;
        const auto stateIn = readState (options);

        // The settings are checked, and their warnings shown, once for the whole batch.
        juce::MemoryBlock state;
        {
            // The block ends this host's life before any worker starts; only its saved state is
            // kept, for the state file written at the end.
            HostedReverb host;
            configure (host, options, stateIn.get(), options.quiet ? WarningSink() : WarningSink (warn));
            state = host.saveState();
        }
        planned.makeFolder();

        BatchProgressBar bar (! options.quiet, options.batchInputs.size());
        std::vector<Outcome> outcomes;
        juce::Array<juce::File> inputs, targets;
        // All inputs are gathered before any output is compared, so an output is also refused when
        // it would overwrite an input that comes later in the list.
        for (auto& path : options.batchInputs)
            inputs.add (resolve (path));

        // Names are settled before any work: a file that would overwrite an input
        // or another file's output is skipped.
        for (auto& input : inputs)
        {
            Outcome outcome;
            outcome.job.input = input;
            outcome.job.output = derivedOutput (input, folder, options);
            outcome.job.report = options.reportBesideOutput ? reportBeside (outcome.job.output) : juce::File();
            outcome.job.analyse = jsonFile != juce::File();
            outcome.job.settingsWarned = true;
            outcome.job.state = stateIn;

            for (auto& target : { outcome.job.output, outcome.job.report })
            {
                // Once a job has an error its remaining targets are passed over, so the first
                // reason is the one reported and a skipped file's report claims no name.
                if (target == juce::File() || outcome.error.isNotEmpty())
                    continue;
                if (inputs.contains (target))
                    outcome.error = "the output " + quoted (target) + " would overwrite an input";
                else if (target == jsonFile || target == stateFile)
                    outcome.error = "the output " + quoted (target) + " would overwrite the level summary or the state file";
                else if (targets.contains (target))
                    outcome.error = "the output " + quoted (target) + " would overwrite another file's output";
                // Later files are compared with this one's names. a/kick.wav and b/kick.wav both
                // map to kick-velmora.wav in the folder, so the second is skipped; kick.wav and
                // kick.aiff clash only when reports are written beside the outputs.
                targets.add (target);
            }
            outcomes.push_back (outcome);
        }

        BatchCounters counters;
        // The list is complete before the threads start and does not grow afterwards, so workers
        // can hold references into it.
        std::atomic<size_t> next { 0 };
        std::atomic<int> failures { 0 };

        // Runs on worker threads: it touches the outcome that worker has claimed, the atomic
        // failure count and the bar. Messages go through the bar so that they and the progress
        // line share one writer.
        const auto skip = [&] (Outcome& outcome, const juce::String& message)
        {
            outcome.error = message;
            ++failures;
            // The input's name is put in front unless the message already contains its full path.
            const auto named = message.contains (outcome.job.input.getFullPathName()) ? message : quoted (outcome.job.input) + ": " + message;
            bar.print ("velmora-render: " + named + "; skipped");
        };

        const auto work = [&]
        {
            // The atomic increment hands each index to exactly one worker, so outcomes need no
            // lock. An interruption stops workers from starting further files.
            for (size_t i = next++; i < outcomes.size() && ! interruptRequested(); i = next++)
            {
                auto& outcome = outcomes[i];
                if (outcome.error.isNotEmpty())
                {
                    skip (outcome, outcome.error);
                }
                else
                {
                    try
                    {
                        CountingProgress progress (counters);
                        outcome.result = renderFile (outcome.job, options, options.quiet ? WarningSink() : WarningSink ([&bar] (const juce::String& line)
                                                                                                                        { bar.print ("velmora-render: " + line); }),
                                                     progress);
                    }
                    catch (const RenderError& e)
                    {
                        skip (outcome, e.what());
                    }
                    catch (const RenderInterrupted&)
                    {
                        // The file is left out of filesDone, so it isn't counted as rendered; the
                        // waiting loop below ends through interruptRequested instead.
                        return;
                    }
                    catch (const std::exception& e)
                    {
                        // An exception that escaped a thread's function would end the whole
                        // process, so unexpected ones also become a skipped file.
                        skip (outcome, juce::String ("unexpected failure: ") + e.what());
                    }
                }
                // Counts skipped files as well as rendered ones; the waiting loop needs that to
                // reach the total, and subtracting the failures gives the number rendered.
                ++counters.filesDone;
            }
        };

        const int cores = std::max (1, juce::SystemStats::getNumCpus());
        // Without a jobs setting there is one worker per core, and no more workers than files: 8
        // cores and 3 files give 3.
        const auto numWorkers = (size_t) std::min<size_t> ((size_t) (options.jobs > 0 ? options.jobs : cores), outcomes.size());
        std::vector<std::thread> workers;
        for (size_t w = 0; w < numWorkers; ++w)
            workers.emplace_back (work);

        while (counters.filesDone.load() < (int) outcomes.size() && ! interruptRequested())
        {
            bar.update (counters.filesDone.load(), (double) counters.audioMicroseconds.load() * 1.0e-6);
            juce::Thread::sleep (100);
        }
        // Joining comes before any outcome is read here, because the counters alone do not cover a
        // worker's last steps.
        for (auto& worker : workers)
            worker.join();
        // The loop may have drawn up to a tenth of a second before the last file ended, so the
        // final figures are drawn once more.
        bar.update (counters.filesDone.load(), (double) counters.audioMicroseconds.load() * 1.0e-6);
        bar.finish();

        // An interrupted batch returns before the extras, so neither the state file nor the level
        // summary is written. With 5 files done and 1 of them skipped, the message says 4.
        if (interruptRequested())
        {
            warn ("interrupted; " + juce::String (counters.filesDone.load() - failures.load()) + " of " + juce::String ((int) outcomes.size())
                  + " files were rendered, no partial file is left");
            return interruptedStatus;
        }

        // Both files are added before the single commit, so a failure while preparing the second
        // leaves the first out of place too.
        PendingOutputs extras;
        if (stateFile != juce::File())
            extras.add (stateFile, state, "state file");
        if (jsonFile != juce::File())
            extras.add (jsonFile, levelSummary (outcomes), "level summary");
        extras.commit();

        const int rendered = (int) outcomes.size() - failures.load();
        const double elapsed = bar.getElapsedSeconds();
        const double audioSeconds = (double) counters.audioMicroseconds.load() * 1.0e-6;
        // The speed compares audio summed over all workers with wall-clock time, so 120 s of audio
        // in 10 s reads 12.0x. The guard avoids dividing by zero.
        say (options, "velmora-render: " + juce::String (rendered) + " of " + juce::String ((int) outcomes.size()) + " files rendered into " + folder.getFullPathName() + (failures.load() > 0 ? ", " + juce::String (failures.load()) + " skipped" : juce::String()) + "; " + juce::String (audioSeconds, 2) + " s of audio in " + juce::String (elapsed, 2) + " s (" + juce::String (elapsed > 0.0 ? audioSeconds / elapsed : 0.0, 1) + "x real time)");
        return failures.load() > 0 ? errorStatus : 0;
    }

    int run (const RenderOptions& options)
    {
        // JUCE's message manager must exist before any HostedReverb is made and outlive it, so
        // this stays the first local and is destroyed last.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;

        if (options.listPresets || options.listParameters)
        {
            HostedReverb host;
            if (options.listPresets)
                std::printf ("%s", host.describePresets().toRawUTF8());
            if (options.listParameters)
                std::printf ("%s", host.describeParameters().toRawUTF8());
            return 0;
        }

        // Refused rather than ignored, so nobody takes the option for a resampler. Listings return
        // earlier and are not affected.
        if (options.sampleRate && (options.outputDir.isNotEmpty() || options.inputPath.isNotEmpty()))
            throw RenderError ("--rate sets the rate of the built-in demo; an input file keeps its own rate");
        return options.outputDir.isNotEmpty() ? renderBatch (options) : renderOne (options);
    }
}

// The last stop for exceptions: each kind becomes a message and a status for the caller. Parsing
// happens inside the try, so a bad option is reported like any other RenderError.
int runCommandLine (int argc, char* argv[])
{
    try
    {
        const auto options = parseCommandLine (argc, argv);

        if (options.showHelp)
        {
            // Printed through a format string so that a percent sign in the text is not taken as a
            // conversion.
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
        warn (e.what());
        return errorStatus;
    }
    catch (const RenderInterrupted&)
    {
        warn ("interrupted; no partial file is left");
        return interruptedStatus;
    }
    catch (const std::exception& e)
    {
        warn (juce::String ("unexpected failure: ") + e.what());
        return errorStatus;
    }
}
}
