// velmora-render driven as a user drives it: through the built binary, with
// files in a scratch folder, checked against the processor run in-process.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct RunResult
{
    int status = -1;
    std::string output; // stdout and stderr together
};

std::string shellQuoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''").toStdString() + "'";
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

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

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    file.deleteFile();
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileName();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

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
juce::AudioBuffer<float> renderDirectly (const juce::AudioBuffer<float>& input, double rate, int blockSize, int totalSamples)
{
    ReverbAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.setBusesLayout (layout));
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> output (2, totalSamples);
    juce::MidiBuffer midi;
    for (int position = 0; position < totalSamples; position += blockSize)
    {
        const int n = std::min (blockSize, totalSamples - position);
        juce::AudioBuffer<float> block (2, n);
        block.clear();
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

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return worst;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CTest runs the cases in parallel processes: the process id keeps their folders apart.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmora-render-test-" + juce::String (::getpid()));
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs the tool in the scratch folder; stderr is a pipe, so no progress bar.
    RunResult run (const std::vector<juce::String>& args) const
    {
        std::string command = "cd " + shellQuoted (folder.getFullPathName()) + " && " + shellQuoted (VELMORA_RENDER_BINARY);
        for (auto& arg : args)
            command += " " + shellQuoted (arg);
        command += " 2>&1";

        RunResult result;
        if (auto* pipe = ::popen (command.c_str(), "r"))
        {
            char chunk[4096];
            size_t n = 0;
            while ((n = std::fread (chunk, 1, sizeof (chunk), pipe)) > 0)
                result.output.append (chunk, n);
            const int status = ::pclose (pipe);
            result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        // Debug builds of JUCE announce their version on stderr before main runs.
        if (result.output.rfind ("JUCE v", 0) == 0)
            result.output.erase (0, result.output.find ('\n') + 1);
        return result;
    }

    juce::StringArray listFolder() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
            names.add (entry.getFile().getFileName());
        // Hidden temporary files must not survive either.
        for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, ".*"))
            names.addIfNotAlreadyThere (entry.getFileName());
        names.sort (false);
        return names;
    }

    // A short mono impulse at a low rate: cheap renders.
    juce::File writeImpulse (const juce::String& name, int channels = 1, double rate = 8000.0)
    {
        writeAudio (file (name), impulse (channels, 400), rate, 32);
        return file (name);
    }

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
        const int expectedLength = 2205 + (int) std::ceil (0.5 * rate);
        ASSERT_EQ (rendered.samples.getNumChannels(), 2) << row.name;
        ASSERT_EQ (rendered.samples.getNumSamples(), expectedLength) << row.name;
        EXPECT_TRUE (rendered.isFloat) << row.name << ": a float input gives a float output";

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
        EXPECT_EQ (out.samples.getNumSamples(), 300 + (int) std::ceil (0.1 * rate)) << row.name;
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
    EXPECT_GT (out.samples.getMagnitude (1, 0, out.samples.getNumSamples()), 0.1f);
}

TEST_F (RenderTool, PresetByNameAnyCaseOrByIndex)
{
    writeImpulse ("in.wav");
    const std::vector<juce::String> common { "in.wav", "--tail", "0.3", "-q" };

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
    EXPECT_GT (maxDifference (byName, byDefault), 1.0e-4f) << "Large Room sounds like the default";
}

// Reads the parameter values a saved state block holds.
std::map<juce::String, double> parametersIn (const juce::File& stateFile)
{
    juce::MemoryBlock data;
    stateFile.loadFileAsData (data);
    ReverbAudioProcessor processor;
    processor.setStateInformation (data.getData(), (int) data.getSize());

    std::map<juce::String, double> values;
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
        for (int i = 0; i < presets.getNumPresets(); ++i)
            if (presets.getPresetName (i) == preset)
                presets.loadPreset (i);
        processor.prepareToPlay (rate, 512);
        return 400 + (int) std::ceil (processor.getTailLengthSeconds() * rate);
    };

    const int small = renderedLength ("Small Room");
    const int huge = renderedLength ("Long Reverb (30s)");
    EXPECT_EQ (small, reportedLength ("Small Room"));
    EXPECT_EQ (huge, reportedLength ("Long Reverb (30s)"));
    EXPECT_GT (small, 400) << "a room has a tail";
    EXPECT_GT (huge, small + (int) (20.0 * rate)) << "a 30 s decay rings far longer than a small room";
}

TEST_F (RenderTool, DemoWithoutArguments)
{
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
    EXPECT_FALSE (file ("velmora-demo.wav").exists());

    const auto demo = readAudio (file ("demo.flac"));
    EXPECT_EQ (demo.sampleRate, 8000.0);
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
    stream->setPosition (0);
    const auto image = png.decodeImage (*stream);
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 900);
}

// The frame-based octave analysis reads the same broadband RT60 as the
// sample-exact report, and names the setting it measured.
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

    const auto reported = output.fromFirstOccurrenceOf ("report ", false, false).fromFirstOccurrenceOf ("RT60 ", false, false).getDoubleValue();
    ASSERT_GT (reported, 0.0) << output;
    EXPECT_NEAR ((double) json["broadband"]["rt60"], reported, 0.01 * reported + 0.005);
}

TEST_F (RenderTool, EachErrorExitsWithTwoAndWritesNothing)
{
    writeImpulse ("mono.wav");
    writeAudio (file ("three.wav"), impulse (3, 100), 8000.0, 16);
    writeAudio (file ("float.wav"), impulse (1, 100), 8000.0, 32);
    file ("garbage.wav").replaceWithText ("this is not audio at all");
    file ("garbage.state").replaceWithText ("<pluginState/>");
    file ("sub").createDirectory();

    struct Row
    {
        const char* name;
        std::vector<juce::String> args;
        const char* message; // a fragment of the one-line error
    };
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
        { "report not a PNG", { "mono.wav", "out.wav", "--report", "r.jpg" }, "PNG" },
        { "report folder missing", { "mono.wav", "out.wav", "--report", "nowhere/r.png" }, "does not exist" },
        { "decay file not JSON", { "mono.wav", "out.wav", "--octave-decay", "d.txt" }, "JSON" },
        { "decay folder missing", { "mono.wav", "out.wav", "--octave-decay", "nowhere/d.json" }, "does not exist" },
        { "state folder missing", { "mono.wav", "out.wav", "--save-state", "nowhere/s.state" }, "does not exist" },
        { "too many arguments", { "mono.wav", "out.wav", "extra.wav" }, "too many arguments" },
        { "two outputs", { "mono.wav", "out.wav", "-o", "other.wav" }, "two outputs" },
        { "ambiguous option", { "--list" }, "is ambiguous" },
        { "flag given a value", { "mono.wav", "out.wav", "--quiet=yes" }, "takes no value" },
    };

    // sub.wav is a folder named like an output file.
    file ("sub.wav").createDirectory();
    const auto before = listFolder();

    for (const auto& row : rows)
    {
        const auto result = run (row.args);
        const juce::String output (result.output);
        EXPECT_EQ (result.status, 2) << row.name << ": " << output;
        EXPECT_TRUE (output.startsWith ("velmora-render: ")) << row.name << ": " << output;
        EXPECT_TRUE (output.contains (row.message)) << row.name << ": " << output;
        EXPECT_EQ (output.indexOfChar ('\n'), output.length() - 1) << row.name << ": one line: " << output;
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
    const Row rows[] = {
        { "help", { "--help" }, "Examples:" },
        { "short help", { "-h" }, "--preset NAME|INDEX" },
        { "abbreviated long option", { "--he" }, "Usage: velmora-render" },
        { "version", { "--version" }, "velmora-render 0.5.0" },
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
}
