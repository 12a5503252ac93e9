// velmora-render driven as a user drives it: through the built binary, with
// files in a scratch folder, checked against the processor run in-process.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "PresetManager.h"
#include "ScratchFolder.h"
#include "StateBlock.h"
#include "TestNoise.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct RunResult
{
    // Stays -1 when popen fails or the shell does not exit normally, a value no exit code can
    // have.
    int status = -1;
    std::string output; // stdout and stderr together
};

// Single quotes stop the shell from expanding anything inside them. A quote within the text closes
// the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''").toStdString() + "'";
}

// A decoded audio file: the samples as floats whatever the stored format, with the properties of
// the stored format beside them for the tests to compare.
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

// One manager serves both readers and writers. The basic formats are registered on the first call
// only, because registering them again would add each of them a second time.
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

// Decodes a whole file into memory. A file that cannot be read gives the default Audio, so the
// caller's checks on channels and length fail instead of a null reader being used.
Audio readAudio (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    Audio audio;
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    audio.isFloat = reader->usesFloatingPointData;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

// The extension of the file picks the format, and 32 bits mean float samples in a WAV. An ASSERT
// in here returns from this helper alone: the calling test records the failure and goes on.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    // An output stream on an existing file starts at its end, so an old file has to go before the
    // new one is written.
    file.deleteFile();
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileName();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    // A writer that was created owns its stream, and a failed creation leaves it with the caller.
    // Releasing only after the null check keeps the stream from being deleted twice or leaked.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// An almost empty signal with 0.5 at the start of the first channel. With two or more channels the
// length must exceed 37; a third channel stays silent.
juce::AudioBuffer<float> impulse (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    if (channels > 1)
        buffer.setSample (1, 37, -0.25f); // different sides, so a swap or a copy would show
    return buffer;
}

// The reference: the processor in this process, driven the way the tool says it drives it.
juce::AudioBuffer<float> renderDirectly (const juce::AudioBuffer<float>& input,
                                         double rate,
                                         int blockSize,
                                         int totalSamples,
                                         const std::function<void (ReverbAudioProcessor&)>& configure = {})
{
    // A fresh processor for each call, so nothing rings over from an earlier render. The settings
    // are applied before the layout and the preparation, so no block runs without them.
    ReverbAudioProcessor processor;
    if (configure)
        configure (processor);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.setBusesLayout (layout));
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> output (2, totalSamples);
    juce::MidiBuffer midi;
    // The last block is shorter when the block size does not divide the total: 13230 samples in
    // blocks of 1300 give ten full blocks and one of 230.
    for (int position = 0; position < totalSamples; position += blockSize)
    {
        const int n = std::min (blockSize, totalSamples - position);
        // processBlock works in place, so the block has the two channels of the output even for a
        // mono input, whose second channel stays cleared.
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        // Samples of this block that the input still covers. For 2205 input samples in blocks of
        // 1300 these are 1300, then 905, then none, as -395 is clamped to 0 and the block stays
        // silent for the tail.
        const int fromInput = juce::jlimit (0, n, input.getNumSamples() - position);
        for (int c = 0; c < input.getNumChannels() && fromInput > 0; ++c)
            block.copyFrom (c, 0, input, c, position, fromInput);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, position, block, c, 0, n);
    }
    processor.releaseResources();
    return output;
}

// What the tool's writer must produce for `samples`, byte for byte.
juce::MemoryBlock encode (const juce::String& extension, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    juce::MemoryBlock bytes;
    auto* format = formats().findFormatForFileExtension (extension);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned) samples.getNumChannels(), bits, {}, 0));
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    // Destroying the writer completes the header and flushes its stream into bytes, so this has to
    // come before the return.
    writer.reset();
    return bytes;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Deterministic noise under a few decaying envelopes: something for the reverb to work on.
juce::AudioBuffer<float> music (int channels, int length, double rate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // The fixed seed makes two calls with the same arguments return the same samples, on which the
    // comparisons between separately written files rely.
    testsupport::LcgNoise noise { 7 };
    for (int i = 0; i < length; ++i)
    {
        // The envelope restarts every half second, at full level, and has fallen to exp(-4), about
        // 0.018, by the time the next one starts.
        const double t = std::fmod ((double) i / rate, 0.5);
        // Each channel draws its own noise value, so the left and right sides differ and a mix-up
        // of channels would show.
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (float) (0.5 * std::exp (-8.0 * t) * noise.next()));
    }
    return buffer;
}

// The largest absolute difference between samples at the same place. The loops follow the size of
// a, so b must have at least as many channels and samples.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

// Gives each test a scratch folder and the means to run the tool in it. Input files are written
// through file(), the tool is started by run() or startRender(), and the results are read back
// from the same folder.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchFolder> ("velmora-render-test");
        folder = scratch->folder;
        ASSERT_TRUE (folder.isDirectory());
    }

    void TearDown() override { scratch.reset(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs the tool in the scratch folder; stderr is a pipe, so no progress bar.
    RunResult run (const std::vector<juce::String>& args) const
    {
        // Relative names in args refer to the scratch folder because of the cd, and && keeps the
        // tool from running anywhere else when the cd fails.
        std::string command = "cd " + shellQuoted (folder.getFullPathName()) + " && " + shellQuoted (VELMORA_RENDER_BINARY);
        for (auto& arg : args)
            command += " " + shellQuoted (arg);
        // popen reads stdout alone, so stderr is merged into it; errors and warnings come out in
        // output too.
        command += " 2>&1";

        RunResult result;
        if (auto* pipe = ::popen (command.c_str(), "r"))
        {
            char chunk[4096];
            size_t n = 0;
            // The pipe is drained to its end before pclose, which waits for the process: a tool
            // with more to print than the pipe holds would otherwise block.
            while ((n = std::fread (chunk, 1, sizeof (chunk), pipe)) > 0)
                result.output.append (chunk, n);
            const int status = ::pclose (pipe);
            // pclose returns a wait status, from which the exit code has to be extracted. The
            // shell passes on the exit code of the tool, its last command.
            result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        // Debug builds of JUCE announce their version on stderr before main runs.
        if (result.output.rfind ("JUCE v", 0) == 0)
            result.output.erase (0, result.output.find ('\n') + 1);
        return result;
    }

    // The names directly in the scratch folder, folders included, for comparing its content before
    // and after a run. A name inside a subfolder does not appear.
    juce::StringArray listFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
            names.add (entry.getFile().getFileName());
        // Hidden temporary files must not survive either.
        for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, ".*"))
            names.addIfNotAlreadyThere (entry.getFileName());
        // A directory is listed in no fixed order; the case-sensitive sort makes two lists of the
        // same names equal.
        names.sort (false);
        return names;
    }

    // A short mono impulse at a low rate: cheap renders.
    juce::File writeImpulse (const juce::String& name, int channels = 1, double rate = 8000.0)
    {
        // 400 samples last 50 ms at the default 8 kHz. Tests that expect an output length count
        // these 400 samples in it.
        writeAudio (file (name), impulse (channels, 400), rate, 32);
        return file (name);
    }

    // Starts the tool on its own, output thrown away; -1 when it cannot start.
    static pid_t startRender (std::vector<std::string> args)
    {
        // No shell is involved, unlike in run(), so the returned pid is that of the tool itself: a
        // signal reaches it directly and waitpid gives its own status. The caller has to wait for
        // it.
        args.insert (args.begin(), VELMORA_RENDER_BINARY);
        std::vector<char*> argv;
        // argv points into the strings of args, which therefore must not change until posix_spawn
        // has returned.
        for (auto& arg : args)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The child keeps this process's working folder, as no cd comes first, so the callers pass
        // absolute paths.
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // posix_spawn reports failure through its return value, not through the pid, so the pid
        // counts only after a 0.
        const bool started = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        return started ? child : -1;
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch;
    juce::File folder;
};

TEST_F (RenderTool, ImpulseEqualsTheProcessorDrivenDirectly)
{
    struct Row
    {
        const char* name;
        int channels;
        int blockSize;
    };
    // Neither block size divides the output length of 13230 samples, so both rows end with a
    // partial block.
    const Row rows[] = {
        { "mono in, host blocks of 256", 1, 256 },
        { "stereo in, host blocks of 1300", 2, 1300 },
    };

    for (const auto& row : rows)
    {
        const double rate = 22050.0;
        const auto input = impulse (row.channels, 2205);
        writeAudio (file ("in.wav"), input, rate, 32);

        const auto result = run ({ "in.wav", "out.wav", "--tail", "0.5", "--block", juce::String (row.blockSize), "-q" });
        ASSERT_EQ (result.status, 0) << row.name << ": " << result.output;
        EXPECT_EQ (result.output, "") << row.name << ": --quiet prints nothing";

        const auto rendered = readAudio (file ("out.wav"));
        // 2205 input samples and 0.5 s of tail, 11025 samples, make 13230.
        const int expectedLength = 2205 + (int) std::ceil (0.5 * rate);
        ASSERT_EQ (rendered.samples.getNumChannels(), 2) << row.name;
        ASSERT_EQ (rendered.samples.getNumSamples(), expectedLength) << row.name;
        EXPECT_TRUE (rendered.isFloat) << row.name << ": a float input gives a float output";

        // A float file stores the rendered samples without rounding, so the two renders must agree
        // exactly, not just closely.
        const auto direct = renderDirectly (input, rate, row.blockSize, expectedLength);
        EXPECT_EQ (maxDifference (rendered.samples, direct), 0.0f) << row.name;

        // Something beyond the dry impulse came out: the reverb ran.
        EXPECT_GT (rendered.samples.getMagnitude (0, 1000, expectedLength - 1000), 1.0e-4f) << row.name;
    }
}

TEST_F (RenderTool, OutputKeepsRateAndBitDepthUnlessTold)
{
    struct Row
    {
        const char* name;
        const char* input;
        int inputBits;
        int channels;
        const char* output;
        std::vector<juce::String> extra;
        int expectedBits;
        bool expectedFloat;
    };
    // The container follows the extension of the output and the bit depth follows the input,
    // unless --bits is given. Both spellings of an option with a value appear, with a space and
    // with an equals sign.
    const Row rows[] = {
        { "mono 16-bit WAV to FLAC", "in16.wav", 16, 1, "out.flac", {}, 16, false },
        { "stereo 24-bit WAV to AIFF", "in24.wav", 24, 2, "out.aiff", {}, 24, false },
        { "24-bit FLAC to WAV", "in24.flac", 24, 1, "out.wav", {}, 24, false },
        { "float WAV to float WAV", "inf.wav", 32, 2, "out.wav", {}, 32, true },
        { "float WAV to 16-bit by request", "inf.wav", 32, 1, "out.wav", { "--bits", "16" }, 16, false },
        { "16-bit AIFF to float by request", "in16.aif", 16, 1, "out.wav", { "--bits=32f" }, 32, true },
    };

    for (const auto& row : rows)
    {
        const double rate = 11025.0;
        writeAudio (file (row.input), impulse (row.channels, 300), rate, row.inputBits);
        std::vector<juce::String> args { row.input, row.output, "--tail", "0.1", "--quiet" };
        args.insert (args.end(), row.extra.begin(), row.extra.end());

        const auto result = run (args);
        ASSERT_EQ (result.status, 0) << row.name << ": " << result.output;

        const auto out = readAudio (file (row.output));
        EXPECT_EQ (out.samples.getNumChannels(), 2) << row.name << ": always stereo out";
        EXPECT_EQ (out.sampleRate, rate) << row.name;
        EXPECT_EQ (out.bitsPerSample, row.expectedBits) << row.name;
        EXPECT_EQ (out.isFloat, row.expectedFloat) << row.name;
        // ceil (0.1 * 11025) rounds 1102.5 up to 1103, so 1403 samples are expected.
        EXPECT_EQ (out.samples.getNumSamples(), 300 + (int) std::ceil (0.1 * rate)) << row.name;
        // out.wav is the output of several rows; removing it keeps a row from passing on the file
        // of the one before.
        file (row.output).deleteFile();
    }
}

TEST_F (RenderTool, MonoInputFeedsBothSides)
{
    writeImpulse ("mono.wav");
    ASSERT_EQ (run ({ "mono.wav", "out.wav", "--tail", "0.2", "-q", "--set", "stereoWidth=0" }).status, 0);

    const auto out = readAudio (file ("out.wav"));
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    // The dry impulse is on both sides.
    EXPECT_FLOAT_EQ (out.samples.getSample (0, 0), out.samples.getSample (1, 0));
    // Two silent channels would pass the equality above, so the right side must hold a clear
    // signal too.
    EXPECT_GT (out.samples.getMagnitude (1, 0, out.samples.getNumSamples()), 0.1f);
}

TEST_F (RenderTool, PresetByNameAnyCaseOrByIndex)
{
    writeImpulse ("in.wav");
    const std::vector<juce::String> common { "in.wav", "--tail", "0.3", "-q" };

    // Renders in.wav with the given options and returns the samples. It checks with EXPECT, as an
    // ASSERT cannot be used in a function that returns a value.
    auto render = [&] (const juce::String& output, std::vector<juce::String> extra)
    {
        auto args = common;
        args.push_back (output);
        args.insert (args.end(), extra.begin(), extra.end());
        const auto result = run (args);
        EXPECT_EQ (result.status, 0) << result.output;
        return readAudio (file (output)).samples;
    };

    const auto byName = render ("name.wav", { "--preset", "large ROOM" });
    const auto byIndex = render ("index.wav", { "-p", "15" });
    const auto byDefault = render ("default.wav", {});
    const auto byDefaultName = render ("default-name.wav", { "--preset=Default (Medium Room)" });

    ASSERT_EQ (byName.getNumSamples(), byIndex.getNumSamples());
    EXPECT_EQ (maxDifference (byName, byIndex), 0.0f);
    EXPECT_EQ (maxDifference (byDefault, byDefaultName), 0.0f);
    // Without this check, a tool that ignored --preset would pass the two comparisons above.
    EXPECT_GT (maxDifference (byName, byDefault), 1.0e-4f) << "Large Room sounds like the default";
}

// Reads the parameter values a saved state block holds.
std::map<juce::String, double> parametersIn (const juce::File& stateFile)
{
    juce::MemoryBlock data;
    stateFile.loadFileAsData (data);
    // A throwaway processor decodes the block with its own setStateInformation, so no knowledge of
    // the state format is needed here.
    ReverbAudioProcessor processor;
    processor.setStateInformation (data.getData(), (int) data.getSize());

    std::map<juce::String, double> values;
    // The raw values are in the parameter's own unit, such as seconds or hertz, not in the 0 to 1
    // range that hosts use.
    for (auto* id : ParameterIds::all)
        values[id] = processor.getParameterState().getRawParameterValue (id)->load();
    values["selected"] = processor.getPresetManager().getSelectedPreset();
    return values;
}

TEST_F (RenderTool, SetIsSnappedAndClampedAsAHostWould)
{
    struct Row
    {
        const char* name;
        const char* setting;
        const char* id;
        double expected;
        bool warns;
    };
    // A value that is out of range or between two steps is moved to the nearest allowed one with a
    // warning: 50 becomes 30, 12.34 becomes 12.3 and 33.7 becomes 34. A unit or an id in another
    // case changes nothing and draws no warning.
    const Row rows[] = {
        { "in range", "lateDecay=2.5", "lateDecay", 2.5, false },
        { "with its unit", "latePredelay=20 ms", "latePredelay", 20.0, false },
        { "kilohertz", "earlyDamping=8.5kHz", "earlyDamping", 8500.0, false },
        { "id in another case", "DRYLEVEL=55", "dryLevel", 55.0, false },
        { "above the range", "lateDecay=50", "lateDecay", 30.0, true },
        { "below the range", "lateDecay=0", "lateDecay", 0.1, true },
        { "negative level", "dryLevel=-5%", "dryLevel", 0.0, true },
        { "between steps", "latePredelay=12.34", "latePredelay", 12.3, true },
        { "whole percent", "stereoWidth=33.7", "stereoWidth", 34.0, true },
    };

    writeImpulse ("in.wav");
    for (const auto& row : rows)
    {
        // The state file shows the value that took effect, so the render itself is kept short with
        // no tail. -q is left out because the warnings are checked.
        const auto result = run ({ "in.wav", "out.wav", "--tail", "0", "--set", row.setting, "--save-state", "s.state" });
        ASSERT_EQ (result.status, 0) << row.name << ": " << result.output;
        EXPECT_EQ (juce::String (result.output).contains ("using"), row.warns) << row.name << ": " << result.output;
        EXPECT_NEAR (parametersIn (file ("s.state"))[row.id], row.expected, 1.0e-4) << row.name;
    }
}

TEST_F (RenderTool, StateSavedAndLoadedRendersTheSame)
{
    writeImpulse ("in.wav");
    auto first = run ({ "in.wav", "a.wav", "--tail", "0.5", "-q", "--preset", "Shimmer", "--set", "lateDecay=7.5", "--save-state", "a.state" });
    ASSERT_EQ (first.status, 0) << first.output;
    // The second run names neither the preset nor the setting, so the state file has to carry
    // both.
    auto second = run ({ "in.wav", "b.wav", "--tail", "0.5", "-q", "--state", "a.state", "--save-state", "b.state" });
    ASSERT_EQ (second.status, 0) << second.output;

    const auto a = readAudio (file ("a.wav")).samples;
    const auto b = readAudio (file ("b.wav")).samples;
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    EXPECT_EQ (maxDifference (a, b), 0.0f);

    juce::MemoryBlock stateA, stateB;
    file ("a.state").loadFileAsData (stateA);
    file ("b.state").loadFileAsData (stateB);
    EXPECT_EQ (stateA, stateB) << "a loaded state saves back unchanged";

    // The setting wins over the preset it was applied to, while the preset stays the selected one,
    // number 29.
    const auto values = parametersIn (file ("a.state"));
    EXPECT_NEAR (values.at ("lateDecay"), 7.5, 1.0e-4);
    EXPECT_NEAR (values.at ("lateLevel"), 5.0, 1.0e-4) << "the rest of Shimmer";
    EXPECT_EQ (values.at ("selected"), 29.0);
}

TEST_F (RenderTool, AutoTailIsWhatTheProcessorReports)
{
    writeImpulse ("in.wav");
    const double rate = 8000.0;

    auto renderedLength = [&] (const char* preset)
    {
        const auto result = run ({ "in.wav", "out.wav", "-q", "--preset", preset, "--tail", "auto" });
        EXPECT_EQ (result.status, 0) << result.output;
        return readAudio (file ("out.wav")).samples.getNumSamples();
    };

    auto reportedLength = [&] (const char* preset)
    {
        ReverbAudioProcessor processor;
        auto& presets = processor.getPresetManager();
        // The preset is found by its name; a name that matches none would leave the processor on
        // its default.
        for (int i = 0; i < presets.getNumPresets(); ++i)
            if (presets.getPresetName (i) == preset)
                presets.loadPreset (i);
        processor.prepareToPlay (rate, 512);
        // 400 is the length of the input from writeImpulse; the tail is rounded up to whole
        // samples.
        return 400 + (int) std::ceil (processor.getTailLengthSeconds() * rate);
    };

    const int small = renderedLength ("Small Room");
    const int huge = renderedLength ("Long Reverb (30s)");
    EXPECT_EQ (small, reportedLength ("Small Room"));
    EXPECT_EQ (huge, reportedLength ("Long Reverb (30s)"));
    EXPECT_GT (small, 400) << "a room has a tail";
    // The margin of 20 s is 160000 samples, so a tail cut to some fixed short length would fail
    // here.
    EXPECT_GT (huge, small + (int) (20.0 * rate)) << "a 30 s decay rings far longer than a small room";
}

TEST_F (RenderTool, DemoWithoutArguments)
{
    // With no arguments the tool renders its own demo signal to a default file name in the current
    // folder, which is the scratch folder.
    const auto result = run ({});
    ASSERT_EQ (result.status, 0) << result.output;
    EXPECT_TRUE (juce::String (result.output).contains ("velmora-demo.wav")) << result.output;

    const auto demo = readAudio (file ("velmora-demo.wav"));
    EXPECT_EQ (demo.sampleRate, 48000.0);
    EXPECT_EQ (demo.bitsPerSample, 24);
    ASSERT_EQ (demo.samples.getNumChannels(), 2);
    EXPECT_GT (demo.samples.getNumSamples(), 5 * 48000);
    EXPECT_GT (demo.samples.getMagnitude (0, 0, demo.samples.getNumSamples()), 0.2f);
    EXPECT_LT (demo.samples.getMagnitude (0, 0, demo.samples.getNumSamples()), 1.0f) << "no clipping";

    // The last second is tail only: quiet but not silent.
    const int lastSecond = demo.samples.getNumSamples() - 48000;
    EXPECT_GT (demo.samples.getMagnitude (0, lastSecond - 24000, 24000), 0.0f);
}

TEST_F (RenderTool, DemoToANamedFileAtAnotherRate)
{
    const auto result = run ({ "-o", "demo.flac", "--rate", "8000", "--tail", "1", "-q" });
    ASSERT_EQ (result.status, 0) << result.output;
    // A name given with -o replaces the default one; the default file must not appear beside it.
    EXPECT_FALSE (file ("velmora-demo.wav").exists());

    const auto demo = readAudio (file ("demo.flac"));
    EXPECT_EQ (demo.sampleRate, 8000.0);
    // The demo signal is 6.3 s long, 50400 samples at 8 kHz, and one second of tail adds 8000:
    // 58400 in all.
    EXPECT_EQ (demo.samples.getNumSamples(), (int) std::lround (6.3 * 8000.0) + 8000);
}

TEST_F (RenderTool, ReportIsAPngOfTheExpectedSize)
{
    writeImpulse ("in.wav");
    const auto result = run ({ "in.wav", "out.wav", "--tail", "1.5", "--preset", "Large Room", "--report", "decay.png" });
    ASSERT_EQ (result.status, 0) << result.output;
    EXPECT_TRUE (juce::String (result.output).contains ("RT60")) << result.output;

    auto stream = file ("decay.png").createInputStream();
    ASSERT_NE (stream, nullptr);
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.canUnderstand (*stream));
    // canUnderstand has read the first bytes of the stream, so the decoder must be put back to the
    // start.
    stream->setPosition (0);
    const auto image = png.decodeImage (*stream);
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 900);
}

// The octave analysis reads the same broadband RT60 as the report, from the
// same tail start, and names the setting it measured.
TEST_F (RenderTool, OctaveDecayAgreesWithTheReport)
{
    writeImpulse ("in.wav", 1, 48000.0); // every band up to 8 kHz fits below the Nyquist frequency
    const auto result = run ({ "in.wav", "out.wav", "--preset", "Large Room", "--report", "decay.png", "--octave-decay", "decay.json" });
    ASSERT_EQ (result.status, 0) << result.output;
    const juce::String output (result.output);
    EXPECT_TRUE (output.contains ("RT60 (T30)")) << output;

    const auto json = juce::JSON::parse (file ("decay.json"));
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ (json["info"]["selection"].toString(), "preset \"Large Room\"");
    EXPECT_EQ (json["info"]["lateDecay"].toString(), "1.20 s");

    const auto bands = json["bands"];
    ASSERT_EQ (bands.size(), 7);
    for (int b = 0; b < bands.size(); ++b)
    {
        EXPECT_TRUE ((bool) bands[b]["measurable"]) << b;
        EXPECT_GT ((double) bands[b]["rt60"], 0.5) << b;
        EXPECT_GT (bands[b]["curveDb"].size(), 100) << b;
    }

    // Cuts the figure out of the printed text: everything after "report ", then after "RT60 ",
    // then the number at its start. A missing phrase leaves an empty string, which reads as 0 and
    // fails the next check.
    const auto reported = output.fromFirstOccurrenceOf ("report ", false, false).fromFirstOccurrenceOf ("RT60 ", false, false).getDoubleValue();
    ASSERT_GT (reported, 0.0) << output;
    // The allowance is 1% plus 0.005 s for the rounding of the printed figure: 0.017 s at 1.20 s.
    EXPECT_NEAR ((double) json["broadband"]["rt60"], reported, 0.01 * reported + 0.005);
}

TEST_F (RenderTool, EachErrorExitsWithTwoAndWritesNothing)
{
    // The good input for rows whose error lies elsewhere in the command; the files after it are
    // three channels wide, float, or not audio or state at all.
    writeImpulse ("mono.wav");
    writeAudio (file ("three.wav"), impulse (3, 100), 8000.0, 16);
    writeAudio (file ("float.wav"), impulse (1, 100), 8000.0, 32);
    file ("garbage.wav").replaceWithText ("this is not audio at all");
    file ("garbage.state").replaceWithText ("<pluginState/>");
    {
        // A state block whose text stops inside a UTF-8 sequence: JUCE's parser would read past it.
        const char text[] = "<?xml version=\"1.0\"?><parameters>\xd4";
        // 0xd4 opens a two-byte UTF-8 character. Leaving out the literal's terminating zero makes
        // the block end right after it, where the second byte would be.
        const auto cut = testsupport::stateBlock ({ text, sizeof (text) - 1 }, (juce::uint32) sizeof (text) - 1, false);
        file ("cut.state").replaceWithData (cut.getData(), cut.getSize());
    }
    file ("sub").createDirectory();

    struct Row
    {
        const char* name;
        std::vector<juce::String> args;
        const char* message; // a fragment of the one-line error
    };
    // The range of presets ends at 34, so 35 is the first index past it. --list is ambiguous
    // because it begins both --list-presets and --list-parameters. Batch rows that fail on a
    // setting or state must not have created their folder wet.
    const Row rows[] = {
        { "missing input", { "nothere.wav", "out.wav" }, "nothere.wav': no such file" },
        { "input is not audio", { "garbage.wav", "out.wav" }, "not a WAV, AIFF or FLAC" },
        { "input is a folder", { "sub", "out.wav" }, "is a directory" },
        { "three channels", { "three.wav", "out.wav" }, "has 3 channels" },
        { "unknown output format", { "mono.wav", "out.mp3" }, "unknown output format" },
        { "output folder missing", { "mono.wav", "nowhere/out.wav" }, "does not exist" },
        { "output is a folder", { "mono.wav", "sub.wav", "--tail=0" }, "is a directory" },
        { "output overwrites input", { "mono.wav", "mono.wav" }, "would overwrite the input" },
        { "unknown option", { "mono.wav", "out.wav", "--frobnicate" }, "unrecognised option '--frobnicate'" },
        { "unknown short option", { "mono.wav", "out.wav", "-x" }, "unrecognised option '-x'" },
        { "missing option value", { "mono.wav", "out.wav", "--block" }, "needs a value" },
        { "block zero", { "mono.wav", "out.wav", "--block", "0" }, "invalid block size" },
        { "block not a number", { "mono.wav", "out.wav", "-b", "many" }, "expected a number" },
        { "bad bit depth", { "mono.wav", "out.wav", "--bits", "20" }, "--bits" },
        { "float into FLAC", { "float.wav", "out.flac" }, "FLAC cannot store 32-bit float" },
        { "negative tail", { "mono.wav", "out.wav", "--tail", "-1" }, "invalid tail" },
        { "rate with an input file", { "mono.wav", "out.wav", "--rate", "8000" }, "--rate" },
        { "rate out of range", { "--rate", "100", "-o", "out.wav" }, "invalid sample rate" },
        { "unknown preset name", { "mono.wav", "out.wav", "--preset", "Cathedral" }, "\"Small Room (Bright)\"" },
        { "preset index out of range", { "mono.wav", "out.wav", "--preset", "35" }, "out of range" },
        { "unknown parameter", { "mono.wav", "out.wav", "--set", "size=3" }, "valid ids: dryLevel" },
        { "value not a number", { "mono.wav", "out.wav", "--set", "lateDecay=long" }, "expected a number in s" },
        { "wrong unit", { "mono.wav", "out.wav", "--set", "lateDecay=20ms" }, "lateDecay" },
        { "set without value", { "mono.wav", "out.wav", "--set", "lateDecay" }, "expected ID=VALUE" },
        { "missing state file", { "mono.wav", "out.wav", "--state", "none.state" }, "no such file" },
        { "not a state file", { "mono.wav", "out.wav", "--state", "garbage.state" }, "not a Velmora state file" },
        { "state text cut inside a character", { "mono.wav", "out.wav", "--state", "cut.state" }, "not a Velmora state file" },
        { "report not a PNG", { "mono.wav", "out.wav", "--report", "r.jpg" }, "PNG" },
        { "report folder missing", { "mono.wav", "out.wav", "--report", "nowhere/r.png" }, "does not exist" },
        { "decay file not JSON", { "mono.wav", "out.wav", "--octave-decay", "d.txt" }, "JSON" },
        { "decay folder missing", { "mono.wav", "out.wav", "--octave-decay", "nowhere/d.json" }, "does not exist" },
        { "state folder missing", { "mono.wav", "out.wav", "--save-state", "nowhere/s.state" }, "does not exist" },
        { "too many arguments", { "mono.wav", "out.wav", "extra.wav" }, "too many arguments" },
        { "two outputs", { "mono.wav", "out.wav", "-o", "other.wav" }, "two outputs" },
        { "ambiguous option", { "--list" }, "is ambiguous" },
        { "flag given a value", { "mono.wav", "out.wav", "--quiet=yes" }, "takes no value" },
        { "batch folder's parent missing", { "mono.wav", "-d", "nowhere/wet" }, "its parent" },
        { "batch folder is a file", { "mono.wav", "-d", "garbage.wav" }, "it is a file, not a folder" },
        { "batch setting unknown: no folder made", { "mono.wav", "-d", "wet", "--set", "size=3" }, "valid ids: dryLevel" },
        { "batch state missing: no folder made", { "mono.wav", "-d", "wet", "--state", "none.state" }, "no such file" },
        { "batch without inputs", { "-d", "." }, "none given" },
        { "batch with one output", { "mono.wav", "-d", ".", "-o", "x.wav" }, "each output is named after its input" },
        { "batch report named", { "mono.wav", "-d", ".", "--report", "r.png" }, "--report takes no file name" },
        { "no jobs", { "mono.wav", "-d", ".", "--jobs", "0" }, "invalid --jobs 0" },
    };

    // sub.wav is a folder named like an output file.
    file ("sub.wav").createDirectory();
    // Taken after all the inputs and folders exist, so that whatever appears later was left by a
    // run.
    const auto before = listFolder();

    for (const auto& row : rows)
    {
        const auto result = run (row.args);
        const juce::String output (result.output);
        EXPECT_EQ (result.status, 2) << row.name << ": " << output;
        EXPECT_TRUE (output.startsWith ("velmora-render: ")) << row.name << ": " << output;
        EXPECT_TRUE (output.contains (row.message)) << row.name << ": " << output;
        // The first newline must be the last character, so the output is exactly one line with its
        // ending.
        EXPECT_EQ (output.indexOfChar ('\n'), output.length() - 1) << row.name << ": one line: " << output;
        // listFolder() includes hidden names and folders, so a temporary file or an output folder
        // made too early is caught as well.
        EXPECT_EQ (listFolder(), before) << row.name << ": left files behind";
    }
}

TEST_F (RenderTool, HelpAndListsExitCleanly)
{
    struct Row
    {
        const char* name;
        std::vector<juce::String> args;
        const char* contains;
    };
    // Long options may be shortened as long as one option alone begins that way: --he stands for
    // --help, while --list in the error table fits two.
    const Row rows[] = {
        { "help", { "--help" }, "Examples:" },
        { "short help", { "-h" }, "--preset NAME|INDEX" },
        { "abbreviated long option", { "--he" }, "Usage: velmora-render" },
        { "version", { "--version" }, "velmora-render 0.6.0" },
        { "presets", { "--list-presets" }, "34  Long Reverb (30s)" },
        { "parameters", { "--list-parameters" }, "latePredelay" },
    };

    for (const auto& row : rows)
    {
        const auto result = run (row.args);
        EXPECT_EQ (result.status, 0) << row.name;
        EXPECT_TRUE (juce::String (result.output).contains (row.contains)) << row.name << ": " << result.output;
    }
    EXPECT_EQ (listFolder().size(), 0) << "nothing rendered";
}

TEST_F (RenderTool, LongRendersAreByteIdenticalToTheProcessorDrivenDirectly)
{
    // Lengths over several of the tool's chunks, and block sizes that do not divide them.
    struct Row
    {
        const char* name;
        int channels;
        double rate;
        int inputBits;
        const char* input;
        const char* output;
        int outputBits;
        int blockSize;
        int length;
        double tailSeconds;
        int preset; // -1: the default
        std::vector<std::pair<const char*, float>> settings;
    };
    // Each length leaves a partial last block: the first row has 144100 samples, 110 blocks of
    // 1300 and one of 1100. The last row is the extreme case, with 46615 samples in a single block
    // of 65536 that is not even filled.
    const Row rows[] = {
        { "stereo 24-bit WAV, blocks of 1300", 2, 44100.0, 24, "in.wav", "out.wav", 24, 1300, 100000, 1.0, -1, {} },
        { "mono 16-bit AIFF to FLAC, blocks of 17", 1, 8000.0, 16, "in.aiff", "out.flac", 16, 17, 70000, 2.0, 15, {} },
        { "stereo FLAC to AIFF with a preset and settings", 2, 48000.0, 24, "in.flac", "out.aiff", 24, 512, 50000, 1.5, 29, { { "lateDecay", 2.5f }, { "dryLevel", 70.0f } } },
        { "mono float WAV, blocks longer than a chunk", 1, 22050.0, 32, "in.wav", "out.wav", 32, 65536, 40000, 0.3, -1, {} },
    };

    for (const auto& row : rows)
    {
        writeAudio (file (row.input), music (row.channels, row.length, row.rate), row.rate, row.inputBits);
        std::vector<juce::String> args { row.input, row.output, "-q", "--tail", juce::String (row.tailSeconds), "--block", juce::String (row.blockSize) };
        if (row.preset >= 0)
            args.insert (args.end(), { "--preset", juce::String (row.preset) });
        // 2.5 and 70 can be written exactly as text and as float, so the tool and the direct
        // render work with the same values.
        for (auto& [id, value] : row.settings)
            args.insert (args.end(), { "--set", juce::String (id) + "=" + juce::String (value) });

        const auto result = run (args);
        ASSERT_EQ (result.status, 0) << row.name << ": " << result.output;

        // The input is read back from the file, since storing it in 16 or 24 bits has rounded the
        // samples and the tool sees the rounded ones.
        const auto input = readAudio (file (row.input)).samples;
        const int total = row.length + (int) std::ceil (row.tailSeconds * row.rate);
        const auto direct = renderDirectly (input, row.rate, row.blockSize, total, [&] (ReverbAudioProcessor& processor)
                                            {
                                                // Preset first, settings second: loading the preset
                                                // sets the parameters too and would overwrite them.
                                                if (row.preset >= 0)
                                                    processor.getPresetManager().loadPreset (row.preset);
                                                for (auto& [id, value] : row.settings)
                                                {
                                                    auto* parameter = processor.getParameterState().getParameter (id);
                                                    const auto& range = parameter->getNormalisableRange();
                                                    // setValueNotifyingHost takes a position from 0 to
                                                    // 1, so the value in its own unit is converted
                                                    // through the range of the parameter first.
                                                    parameter->setValueNotifyingHost (range.convertTo0to1 (value));
                                                } });

        // The direct render goes through a JUCE writer at the bit depth of the output, so header
        // and rounding are part of the comparison.
        const auto expected = encode (juce::File (row.output).getFileExtension(), direct, row.rate, row.outputBits);
        const auto written = bytesOf (file (row.output));
        EXPECT_EQ (written.getSize(), expected.getSize()) << row.name;
        EXPECT_TRUE (written == expected) << row.name << ": the file differs from the direct render";
    }
}

// A clean file of `frames` 16-bit mono samples, then damaged by `damage`.
juce::MemoryBlock damaged (const juce::String& extension, int frames, const std::function<void (juce::MemoryBlock&)>& damage)
{
    auto bytes = encode (extension, music (1, frames, 8000.0), 8000.0, 16);
    damage (bytes);
    return bytes;
}

// Where a chunk's four-letter tag first occurs. The length of the chunk stands 4 bytes after that
// and its content begins after 8, which the callers add as needed.
size_t offsetOf (const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    // Adding 4 to i, rather than taking 4 from the size, keeps blocks shorter than a tag from
    // wrapping around to a huge limit.
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << tag << " chunk";
    return 0;
}

// WAV numbers are stored with the low byte first. memcpy is used because the position need not be
// aligned for a 32-bit write.
void putLittleEndian (juce::MemoryBlock& bytes, size_t at, uint32_t value)
{
    const auto swapped = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (static_cast<char*> (bytes.getData()) + at, &swapped, 4);
}

// AIFF and FLAC store their numbers with the high byte first; otherwise the same as
// putLittleEndian().
void putBigEndian (juce::MemoryBlock& bytes, size_t at, uint32_t value)
{
    const auto swapped = juce::ByteOrder::swapIfLittleEndian (value);
    std::memcpy (static_cast<char*> (bytes.getData()) + at, &swapped, 4);
}

TEST_F (RenderTool, DamagedHeadersAreBelievedOnlyAsFarAsTheDataGoes)
{
    // A file with a false statement in its header, or cut short, and what the tool must make of
    // it: status 0 renders the data that is there, status 2 refuses the file.
    struct Row
    {
        const char* name;
        const char* input;
        juce::MemoryBlock bytes;
        int status;
        const char* message;
        int renderedFrames; // of input, when rendered
    };

    // The messages follow from the numbers. 20000 frames at 8 kHz are the 2.50 s that are there;
    // 1000000000 claimed less 12000 present leave 999988000 missing; cutting 3001 bytes takes 1500
    // and a half samples, so 1501 are missing and 6499 remain.
    const Row rows[] = {
        { "data size of 2 GB in a 40 KB WAV", "huge.wav", damaged (".wav", 20000, [] (juce::MemoryBlock& b)
                                                                   { putLittleEndian (b, offsetOf (b, "data") + 4, 0x80000000u); }),
          0,
          "are missing; rendering the 2.50 s that are there",
          20000 },
        { "FLAC header claiming a billion samples", "billion.flac", damaged (".flac", 12000, [] (juce::MemoryBlock& b)
                                                                             {
                                                                                  // STREAMINFO's 36-bit total: the low nibble of byte 21 and bytes 22 to 25.
                                                                                  auto* info = static_cast<juce::uint8*> (b.getData());
                                                                                  // The high nibble of this byte belongs to the bits
                                                                                  // per sample and has to stay as it is.
                                                                                  info[21] &= 0xf0;
                                                                                  putBigEndian (b, 22, 1000000000u); }),
          0,
          "999988000 samples) are missing",
          12000 },
        { "AIFF with a huge frame count", "huge.aiff", damaged (".aiff", 6000, [] (juce::MemoryBlock& b)
                                                                {
                                                                    // In COMM the tag, the length and the channel count
                                                                    // take 10 bytes, after which the frame count stands.
                                                                    putBigEndian (b, offsetOf (b, "COMM") + 10, 0x7fffffffu);
                                                                    putBigEndian (b, offsetOf (b, "SSND") + 4, 0xfffffff0u); }),
          0,
          "samples) are missing",
          6000 },
        { "data cut short", "short.wav", damaged (".wav", 8000, [] (juce::MemoryBlock& b)
                                                  { b.setSize (b.getSize() - 3001); }),
          0,
          "(1501 samples) are missing",
          6499 },
        { "header cut in the middle", "cut.wav", damaged (".wav", 8000, [] (juce::MemoryBlock& b)
                                                          { b.setSize (30); }),
          2,
          "not a WAV, AIFF or FLAC file, or damaged",
          0 },
        { "zero-length data chunk", "zero.wav", damaged (".wav", 8000, [] (juce::MemoryBlock& b)
                                                         { putLittleEndian (b, offsetOf (b, "data") + 4, 0); }),
          2,
          "it holds no audio",
          0 },
        { "metadata chunk claiming 4 GB", "bext.wav", damaged (".wav", 8000, [] (juce::MemoryBlock& b)
                                                               {
                                                                   // A bext chunk before the data, with a length the file cannot hold.
                                                                   juce::MemoryBlock bext ("bext\xf0\xff\xff\xff", 8);
                                                                   bext.append ("0123456789", 10);
                                                                   // Offset 12 is where the first chunk begins, after
                                                                   // RIFF, the file length and WAVE.
                                                                   b.insert (bext.getData(), bext.getSize(), 12); }),
          2,
          "damaged header (its 'bext' chunk",
          0 },
        { "AIFF data offset before the file", "offset.aiff", damaged (".aiff", 6000, [] (juce::MemoryBlock& b)
                                                                      { putBigEndian (b, offsetOf (b, "SSND") + 8, 0x80000000u); }),
          2,
          "it holds no audio",
          0 },
        { "frames wider than the reader's buffer", "wide.aiff", damaged (".aiff", 6000, [] (juce::MemoryBlock& b)
                                                                         {
                                                                              // Frames of kilobytes: JUCE's reader would loop forever.
                                                                              auto* comm = static_cast<juce::uint8*> (b.getData()) + offsetOf (b, "COMM");
                                                                              // Bytes 14 and 15 hold the bits per sample: 0xe740
                                                                              // is 59200 bits, or 7400 bytes for each sample.
                                                                              comm[14] = 0xe7;
                                                                              comm[15] = 0x40; }),
          2,
          "-bit samples are not supported",
          0 },
        { "a WAV header claiming 65534 channels", "wide.wav", damaged (".wav", 6000, [] (juce::MemoryBlock& b)
                                                                       {
                                                                             auto* fmt = static_cast<juce::uint8*> (b.getData()) + offsetOf (b, "fmt ");
                                                                             // Bytes 10 and 11 hold the channel count, low byte
                                                                             // first: 0xfffe is 65534.
                                                                             fmt[10] = 0xfe;
                                                                             fmt[11] = 0xff; }),
          2,
          "has 65534 channels",
          0 },
        { "LIST chunk claiming more than the file", "list.wav", damaged (".wav", 8000, [] (juce::MemoryBlock& b)
                                                                         {
                                                                            // JUCE walks its sub-chunks until the declared end, which never comes.
                                                                            juce::MemoryBlock list ("LIST\x00\xff\xff\xff" "adtllabl\x08\x00\x00\x00", 20);
                                                                            b.append (list.getData(), list.getSize());
                                                                            // The length in the RIFF header is raised past the
                                                                            // real end of the file, so that the appended chunk
                                                                            // lies within it.
                                                                            putLittleEndian (b, 4, (uint32_t) b.getSize() + 0x10000u); }),
          2,
          "damaged header (its 'LIST' chunk",
          0 },
    };

    for (const auto& row : rows)
    {
        file (row.input).replaceWithData (row.bytes.getData(), row.bytes.getSize());
        // The output of an earlier row is removed before the folder is listed; otherwise a row
        // that must write nothing could not be told from one that left out.wav.
        file ("out.wav").deleteFile();
        const auto before = listFolder();

        const auto result = run ({ row.input, "out.wav", "--tail", "0.1", "--set", "stereoWidth=50" });
        const juce::String output (result.output);
        EXPECT_EQ (result.status, row.status) << row.name << ": " << output;
        EXPECT_TRUE (output.contains (row.message)) << row.name << ": " << output;
        EXPECT_TRUE (output.startsWith ("velmora-render: ")) << row.name << ": " << output;

        if (row.status != 0)
        {
            EXPECT_EQ (output.indexOfChar ('\n'), output.length() - 1) << row.name << ": one line: " << output;
            EXPECT_EQ (listFolder(), before) << row.name << ": left files behind";
        }
        else
        {
            // 800 samples are the 0.1 s of tail at 8 kHz.
            EXPECT_EQ (readAudio (file ("out.wav")).samples.getNumSamples(), row.renderedFrames + 800) << row.name << ": the data there plus the tail";
        }
        file (row.input).deleteFile();
    }
}

struct BatchInput
{
    const char* name;
    int channels;
    double rate;
    int bits;
    int length;
};

// The files differ in rate, channels, depth and length, so anything carried over from one file to
// the next would change an output.
const BatchInput batchInputs[] = {
    { "a.wav", 2, 44100.0, 24, 13000 },
    { "b.flac", 1, 22050.0, 16, 9000 },
    { "c.aiff", 1, 8000.0, 24, 3000 },
    { "d.wav", 2, 48000.0, 32, 20000 },
};

TEST_F (RenderTool, BatchEqualsSingleFileRendersWhateverTheJobCount)
{
    // Shared by the single runs and the batches, since the outputs are compared byte for byte.
    const std::vector<juce::String> common { "-q", "--tail", "0.4", "--preset", "Small Room", "--set", "lateDecay=0.8" };
    std::vector<juce::String> inputs;
    file ("single").createDirectory();

    for (const auto& in : batchInputs)
    {
        writeAudio (file (in.name), music (in.channels, in.length, in.rate), in.rate, in.bits);
        inputs.push_back (in.name);

        auto args = common;
        args.insert (args.end(), { in.name, "single/" + juce::File (in.name).getFileNameWithoutExtension() + "-velmora" + juce::File (in.name).getFileExtension() });
        ASSERT_EQ (run (args).status, 0) << in.name;
    }

    struct Row
    {
        const char* folder;
        std::vector<juce::String> extra;
        const char* suffix;
    };
    // One job handles the files in turn; eight jobs are more than the four files. The second row
    // also replaces the default suffix, so only the names may differ and not the content.
    const Row rows[] = {
        { "one", { "--jobs", "1" }, "-velmora" },
        { "eight", { "-j", "8", "--suffix", "-wet" }, "-wet" },
    };

    for (const auto& row : rows)
    {
        file (row.folder).createDirectory();
        auto args = inputs;
        args.insert (args.end(), common.begin(), common.end());
        args.insert (args.end(), row.extra.begin(), row.extra.end());
        args.insert (args.end(), { "-d", row.folder });

        const auto result = run (args);
        ASSERT_EQ (result.status, 0) << row.folder << ": " << result.output;
        EXPECT_EQ (result.output, "") << row.folder << ": --quiet prints nothing";

        for (const auto& in : batchInputs)
        {
            const juce::File input (file (in.name));
            const auto single = file ("single").getChildFile (input.getFileNameWithoutExtension() + "-velmora" + input.getFileExtension());
            const auto batch = file (row.folder).getChildFile (input.getFileNameWithoutExtension() + row.suffix + input.getFileExtension());
            ASSERT_TRUE (batch.existsAsFile()) << row.folder << " " << in.name;
            EXPECT_TRUE (bytesOf (single) == bytesOf (batch)) << row.folder << " " << in.name;
        }
    }
}

TEST_F (RenderTool, ABatchMakesItsFolderInAnExistingParent)
{
    writeAudio (file ("a.wav"), music (2, 4000, 16000.0), 16000.0, 16);
    // wet does not exist yet while its parent does. The summary is to go into the same folder, so
    // a check of its path must allow for a folder that is still to be made.
    const auto result = run ({ "a.wav", "-d", "wet", "--tail", "0.2", "-q", "--report-json", "wet/levels.json" });
    ASSERT_EQ (result.status, 0) << result.output;
    EXPECT_TRUE (file ("wet/a-velmora.wav").existsAsFile());
    EXPECT_TRUE (file ("wet/levels.json").existsAsFile()) << "a summary inside the folder made";
}

TEST_F (RenderTool, ABadFileInABatchIsSkippedOnOneLine)
{
    writeAudio (file ("good.wav"), music (1, 4000, 8000.0), 8000.0, 16);
    writeAudio (file ("also.flac"), music (2, 4000, 8000.0), 8000.0, 16);
    writeAudio (file ("x-velmora.wav"), music (1, 400, 8000.0), 8000.0, 16);
    writeAudio (file ("x.wav"), music (1, 400, 8000.0), 8000.0, 16);
    file ("garbage.wav").replaceWithText ("not audio");

    // x.wav's output would overwrite the input x-velmora.wav.
    const auto result = run ({ "good.wav", "garbage.wav", "missing.aif", "x-velmora.wav", "x.wav", "also.flac", "-d", ".", "--tail", "0.2", "--report" });
    // The closing newline is trimmed first, as it would add an empty last line to the count.
    const auto lines = juce::StringArray::fromLines (juce::String (result.output).trimEnd());

    EXPECT_EQ (result.status, 2) << result.output;
    // One line for each of the three skipped files and a closing summary; the rendered ones print
    // none.
    ASSERT_EQ (lines.size(), 4) << result.output;
    EXPECT_TRUE (juce::String (result.output).contains ("garbage.wav': not a WAV, AIFF or FLAC file, or damaged; skipped")) << result.output;
    EXPECT_TRUE (juce::String (result.output).contains ("missing.aif': no such file; skipped")) << result.output;
    EXPECT_TRUE (juce::String (result.output).contains ("x-velmora.wav' would overwrite an input; skipped")) << result.output;
    EXPECT_TRUE (lines[3].contains ("3 of 6 files rendered") && lines[3].contains ("3 skipped")) << result.output;

    // The five inputs that exist, plus an output and a PNG for each of the three rendered files,
    // 11 names.
    juce::StringArray expected { "also.flac", "also-velmora.flac", "also-velmora.png", "garbage.wav", "good.wav", "good-velmora.png", "good-velmora.wav", "x-velmora.wav", "x-velmora-velmora.png", "x-velmora-velmora.wav", "x.wav" };
    expected.sort (false);
    EXPECT_EQ (listFolder(), expected);
}

// A setting's warning concerns the whole batch: it is shown once, not per file.
TEST_F (RenderTool, ABatchWarnsOfASettingOnce)
{
    writeAudio (file ("a.wav"), music (1, 4000, 8000.0), 8000.0, 16);
    writeAudio (file ("b.wav"), music (2, 4000, 8000.0), 8000.0, 16);
    const auto result = run ({ "a.wav", "b.wav", "-d", ".", "--tail", "0.2", "--set", "latePredelay=12.34" });

    EXPECT_EQ (result.status, 0) << result.output;
    const juce::String output (result.output);
    // The first and the last occurrence coincide when the text appears once, but also when it is
    // missing, where both are -1; the next check rules that out.
    EXPECT_EQ (output.indexOf ("between steps"), output.lastIndexOf ("between steps")) << result.output;
    EXPECT_TRUE (output.contains ("latePredelay=12.34 is between steps")) << result.output;
}

// Ctrl-C, a kill from a script and a closed terminal all stop a batch cleanly.
TEST_F (RenderTool, InterruptedBatchLeavesNoPartialFile)
{
    for (const auto& [signalName, stopSignal] : { std::pair { "SIGINT", SIGINT }, std::pair { "SIGTERM", SIGTERM }, std::pair { "SIGHUP", SIGHUP } })
    {
        SCOPED_TRACE (signalName);
        const juce::String out = juce::String ("out-") + signalName;
        // A 30 s tail on six files gives the two jobs enough work for the signal to arrive before
        // the end. startRender() does not change folder, so the paths are absolute.
        std::vector<std::string> args { "--preset", "Long Reverb (30s)", "--tail", "30", "-j", "2", "-d", folder.getChildFile (out).getFullPathName().toStdString() };
        for (int i = 0; i < 6; ++i)
        {
            const auto name = "in" + juce::String (i) + ".wav";
            writeAudio (file (name), music (2, 48000, 48000.0), 48000.0, 24);
            args.push_back (file (name).getFullPathName().toStdString());
        }
        file (out).createDirectory();

        const auto child = startRender (args);
        // This must stop the test: kill with a pid of -1 would signal every process that may be
        // signalled.
        ASSERT_GT (child, 0);

        // Interrupted while its temporary files are being written.
        const auto hidden = [&]
        { return file (out).findChildFiles (juce::File::findFiles, false, ".*").size(); };
        // Waits up to 30 s, 3000 times 10 ms, for a dot file, the sign that an output is under
        // way.
        for (int wait = 0; wait < 3000 && hidden() == 0; ++wait)
            juce::Thread::sleep (10);
        EXPECT_GT (hidden(), 0) << "the batch never started writing";
        ::kill (child, stopSignal);

        int status = 0;
        // After waitpid the process is gone, so nothing can be written while the folder is
        // inspected.
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFEXITED (status)) << "killed by a signal, not stopped by the handler";
        // 130 is 128 + 2, the shell's usual value for SIGINT; the tool uses it for the other two
        // signals as well.
        EXPECT_EQ (WEXITSTATUS (status), 130);

        EXPECT_EQ (hidden(), 0) << "temporary files left behind";
        const auto outputs = file (out).findChildFiles (juce::File::findFiles, false);
        EXPECT_LT (outputs.size(), 6) << "interrupted before the end";
        // An output that carries its final name must be complete: 1 s of input and 30 s of tail,
        // 1488000 samples.
        for (auto& output : outputs)
            EXPECT_EQ (readAudio (output).samples.getNumSamples(), 48000 + 30 * 48000) << output.getFileName() << " is partial";
    }
}

// A batch reads --state once, before its first file: a state file saved
// again while the batch runs changes none of its renders.
TEST_F (RenderTool, ABatchReadsItsStateOnce)
{
    ASSERT_EQ (run ({ "--preset", "Small Room", "--save-state", "small.state", "-o", "demo.wav", "--rate", "8000", "--tail", "0", "-q" }).status, 0);
    ASSERT_EQ (run ({ "--preset", "Tunnel", "--save-state", "tunnel.state", "-o", "demo.wav", "--rate", "8000", "--tail", "0", "-q" }).status, 0);
    file ("small.state").copyFileTo (file ("current.state"));

    // One job takes the files one after another, so later files start after the state file has
    // been replaced.
    std::vector<std::string> args { "--state", file ("current.state").getFullPathName().toStdString(), "--tail", "1", "-j", "1", "-q", "-d", file ("wet").getFullPathName().toStdString() };
    for (int i = 0; i < 4; ++i)
    {
        const auto name = "in" + juce::String (i) + ".wav";
        // All four inputs hold the same samples, so one render on its own can serve as the
        // reference for each.
        writeAudio (file (name), music (2, 48000, 48000.0), 48000.0, 24);
        args.push_back (file (name).getFullPathName().toStdString());
    }
    // The reference uses small.state, which stays as it is; the batch is given the copy,
    // current.state.
    ASSERT_EQ (run ({ "in0.wav", "alone.wav", "--state", "small.state", "--tail", "1", "-q" }).status, 0);

    file ("wet").createDirectory();
    const auto child = startRender (args);
    ASSERT_GT (child, 0);

    // Once the first output is being written, the state file is replaced whole.
    const auto writing = [&]
    { return file ("wet").findChildFiles (juce::File::findFiles, false, ".*").size() > 0; };
    for (int wait = 0; wait < 5000 && ! writing(); ++wait)
        juce::Thread::sleep (1);
    EXPECT_TRUE (writing()) << "the batch never started writing";
    ASSERT_TRUE (file ("tunnel.state").copyFileTo (file ("next.state")));
    // rename swaps the file in one step, so the tool would find either the old state or the new
    // one and not a half-written copy, which copying straight to current.state could give.
    ASSERT_EQ (std::rename (file ("next.state").getFullPathName().toRawUTF8(), file ("current.state").getFullPathName().toRawUTF8()), 0);

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (bytesOf (file ("wet/in" + juce::String (i) + "-velmora.wav")) == bytesOf (file ("alone.wav"))) << "file " << i << " rendered with the state the batch started with";
}

TEST_F (RenderTool, LevelSummaryParsesAndMatchesEachFile)
{
    std::vector<juce::String> args;
    for (const auto* name : { "p.wav", "q.wav" })
    {
        // Both files get the same samples, in float, so the tool and this test measure the same
        // values without rounding.
        writeAudio (file (name), music (2, 6000, 16000.0), 16000.0, 32);
        args.push_back (name);
    }
    file ("wet").createDirectory();
    args.insert (args.end(), { "-d", "wet", "--tail", "1", "-p", "Small Room", "--report", "--report-json", "levels.json", "-q" });
    ASSERT_EQ (run (args).status, 0);
    ASSERT_EQ (run ({ "p.wav", "alone.wav", "--tail", "1", "-p", "Small Room", "--report-json", "alone.json", "-q" }).status, 0);

    const auto summary = juce::JSON::parse (file ("levels.json"));
    const auto* files = summary["files"].getArray();
    ASSERT_NE (files, nullptr) << file ("levels.json").loadFileAsString();
    ASSERT_EQ (files->size(), 2);

    // Peak first, RMS second. RMS is taken over the samples of all channels together: the sum of
    // squares divided by channels times length, then the root.
    const auto levels = [] (const juce::AudioBuffer<float>& audio)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        return std::make_pair ((double) audio.getMagnitude (0, audio.getNumSamples()), std::sqrt (sum / (audio.getNumChannels() * (double) audio.getNumSamples())));
    };

    for (const auto& entry : *files)
    {
        const juce::File output (entry["output"].toString());
        ASSERT_TRUE (output.existsAsFile()) << output.getFullPathName();
        EXPECT_TRUE (output.withFileExtension ("png").existsAsFile()) << "a report beside each output";
        EXPECT_EQ (entry["status"].toString(), "rendered");

        const auto in = readAudio (juce::File (entry["input"].toString())).samples;
        const auto out = readAudio (output).samples;
        // The length includes the tail: 6000 and 16000 samples at 16 kHz are 1.375 s.
        EXPECT_DOUBLE_EQ ((double) entry["lengthSeconds"], out.getNumSamples() / 16000.0);
        EXPECT_DOUBLE_EQ ((double) entry["tailSeconds"], 1.0);
        EXPECT_NEAR ((double) entry["inputPeak"], levels (in).first, 1.0e-9);
        EXPECT_NEAR ((double) entry["inputRms"], levels (in).second, 1.0e-9);
        EXPECT_NEAR ((double) entry["outputPeak"], levels (out).first, 1.0e-9);
        EXPECT_NEAR ((double) entry["outputRms"], levels (out).second, 1.0e-9);
        // Full scale, a peak of 1, is 0 dB; a peak of 0.5 would read about -6.02 dB.
        EXPECT_NEAR ((double) entry["outputPeakDb"], 20.0 * std::log10 (levels (out).first), 1.0e-9);
        EXPECT_TRUE (entry["rt60Seconds"].isDouble()) << "a small room's tail is measurable in 1 s";
    }

    // The same file alone measures the same.
    const auto alone = juce::JSON::parse (file ("alone.json"))["files"][0];
    // p.wav and q.wav hold the same samples, so the single render of p.wav must match the first
    // entry exactly, whichever file it describes.
    EXPECT_EQ ((double) alone["rt60Seconds"], (double) (*files)[0]["rt60Seconds"]);
    EXPECT_EQ ((double) alone["outputRms"], (double) (*files)[0]["outputRms"]);
}
}
