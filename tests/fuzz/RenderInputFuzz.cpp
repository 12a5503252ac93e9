// Arbitrary bytes as velmora-render's input, run through the whole command in
// this process. The first byte says what the rest is: a WAV, AIFF or FLAC file,
// or a state file applied to a small fixed input; it also picks the output
// format. The tool's promise is the invariant: it renders, or it fails with one
// error line and exit status 2 and leaves no file behind; it never crashes,
// runs away or reserves memory in proportion to a header's claims.

#include "Command.h"
#include "FuzzSupport.h"
#include "ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
void require (bool condition, const char* what)
{
    if (! condition)
        fuzz::fail (what);
}

// Runs the command line with standard error in a file, and returns what it printed there.
int runCapturingErrors (std::vector<juce::String> args, const juce::File& errors, juce::String& printed)
{
    std::vector<std::string> utf8 { "velmora-render" };
    for (auto& arg : args)
        utf8.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& arg : utf8)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    std::fflush (stderr);
    const int saved = ::dup (STDERR_FILENO);
    const int capture = ::open (errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (capture, STDERR_FILENO);
    ::close (capture);

    const int status = velmora::render::runCommandLine ((int) argv.size() - 1, argv.data());

    std::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);

    printed = errors.loadFileAsString();
    errors.deleteFile();
    return status;
}

int countToolLines (const juce::String& text)
{
    int count = 0;
    for (auto& line : juce::StringArray::fromLines (text))
        count += line.startsWith ("velmora-render: ") ? 1 : 0; // Debug builds may add JUCE's assertion lines
    return count;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseFramework();
    // Emptied before every input, removed at exit.
    static const testsupport::ScratchFolder scratch ("velmora-render-fuzz");
    static const juce::File errors = scratch.folder.getSiblingFile (scratch.folder.getFileName() + ".stderr");

    if (size < 1)
        return 0;

    for (auto& child : scratch.folder.findChildFiles (juce::File::findFiles, false, "*"))
        child.deleteFile();

    const char* const inputs[] = { "in.wav", "in.aiff", "in.flac", "state" };
    const char* const outputs[] = { "out.wav", "out.aiff", "out.flac" };
    const auto kind = data[0] % 4;
    const auto output = scratch.folder.getChildFile (outputs[(data[0] / 4) % 3]);

    std::vector<juce::String> args { "-q", "--tail", "0.05", "--block", "256", "-o", output.getFullPathName() };

    if (kind < 3)
    {
        const auto input = scratch.folder.getChildFile (inputs[kind]);
        input.replaceWithData (data + 1, size - 1);
        args.push_back (input.getFullPathName());
    }
    else
    {
        // A state file for a short fixed input.
        const auto input = scratch.folder.getChildFile ("fixed.wav");
        {
            juce::AudioBuffer<float> impulse (1, 200);
            impulse.clear();
            impulse.setSample (0, 0, 0.5f);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (input), 8000.0, 1, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (impulse, 0, 200);
        }
        const auto state = scratch.folder.getChildFile ("in.state");
        state.replaceWithData (data + 1, size - 1);
        args.insert (args.end(), { "--state", state.getFullPathName(), input.getFullPathName() });
    }

    const auto before = scratch.folder.findChildFiles (juce::File::findFiles, false, "*").size();
    juce::String printed;
    const int status = runCapturingErrors (args, errors, printed);
    const auto after = scratch.folder.findChildFiles (juce::File::findFiles, false, "*");

    require (status == 0 || status == velmora::render::errorStatus, "exit status neither 0 nor 2");

    if (status == 0)
    {
        require (countToolLines (printed) == 0, "--quiet printed something");
        require (after.size() == before + 1 && output.existsAsFile(), "a render left other than its output");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        require (reader != nullptr && reader->numChannels == 2, "the output does not read back as stereo");
    }
    else
    {
        require (countToolLines (printed) == 1, "a failure printed other than one line");
        require (after.size() == before, "a failure left a file behind");
    }
    return 0;
}
