#include "AudioFiles.h"

#include "RenderError.h"

#include <limits>
#include <unistd.h>

namespace velmora::render
{
namespace
{
    [[noreturn]] void fail (const juce::String& message) { throw RenderError (message.toStdString()); }

    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    // JUCE names its formats "WAV file", "FLAC file"...
    juce::String nameOf (const juce::AudioFormat& format) { return format.getFormatName().replace (" file", ""); }
}

AudioFiles::AudioFiles()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

InputAudio AudioFiles::read (const juce::File& file)
{
    if (! file.exists())
        fail ("cannot open " + quoted (file) + ": no such file");
    if (file.isDirectory())
        fail ("cannot read " + quoted (file) + ": it is a directory");

    auto stream = file.createInputStream();
    if (stream == nullptr || stream->failedToOpen())
        fail ("cannot read " + quoted (file) + ": permission denied or unreadable");
    stream.reset();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        fail ("cannot read " + quoted (file) + ": not a WAV, AIFF or FLAC file, or damaged");

    const auto channels = (int) reader->numChannels;
    if (channels != 1 && channels != 2)
        fail (quoted (file) + " has " + juce::String (channels)
              + " channels; velmora-render takes mono or stereo input");

    if (! (reader->sampleRate >= minSampleRate && reader->sampleRate <= maxSampleRate))
        fail (quoted (file) + " has a sample rate of " + juce::String (reader->sampleRate) + " Hz; expected "
              + juce::String (minSampleRate, 0) + " to " + juce::String (maxSampleRate, 0) + " Hz");

    // Rendering keeps whole files in memory; two billion samples is far beyond that anyway.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        fail (quoted (file) + " is too long to render");

    InputAudio input;
    input.sampleRate = reader->sampleRate;
    input.bitsPerSample = (int) reader->bitsPerSample;
    input.isFloat = reader->usesFloatingPointData;
    input.formatName = reader->getFormatName();

    const auto length = (int) reader->lengthInSamples;
    input.samples.setSize (channels, length);
    if (length > 0 && ! reader->read (&input.samples, 0, length, 0, true, true))
        fail ("cannot read " + quoted (file) + ": the audio data is damaged or cut short");

    return input;
}

juce::AudioFormat& AudioFiles::formatFor (const juce::File& file)
{
    if (auto* format = formats.findFormatForFileExtension (file.getFileExtension()))
        return *format;
    fail ("unknown output format for " + quoted (file) + ": name it .wav, .aif, .aiff or .flac");
}

int AudioFiles::chooseBitDepth (juce::AudioFormat& format, SampleFormat requested, const InputAudio* input)
{
    int bits = 24;
    switch (requested)
    {
        case SampleFormat::int16:
            bits = 16;
            break;
        case SampleFormat::int24:
            bits = 24;
            break;
        case SampleFormat::float32:
            bits = 32;
            break;
        case SampleFormat::keep:
            // A 32-bit integer input has no integer counterpart among the writers: it becomes float.
            if (input != nullptr)
                bits = input->isFloat ? 32 : input->bitsPerSample;
            break;
    }

    // Only the WAV writer stores 32 bits, and it stores them as float.
    if (! format.getPossibleBitDepths().contains (bits))
    {
        juce::StringArray possible;
        for (auto b : format.getPossibleBitDepths())
            if (b == 16 || b == 24 || b == 32)
                possible.add (b == 32 ? "32f" : juce::String (b));

        fail (nameOf (format) + " cannot store " + describeBits (bits) + " samples"
              + (requested == SampleFormat::keep ? juce::String (" as the input has them") : juce::String())
              + "; choose --bits " + possible.joinIntoString (" or "));
    }

    return bits;
}

juce::MemoryBlock AudioFiles::encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock encoded;
    auto* stream = new juce::MemoryOutputStream (encoded, false);

    // The writer owns the stream once it exists; it flushes the header when destroyed.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        delete stream;
        fail ("the " + nameOf (format) + " writer refused " + juce::String (sampleRate, 0) + " Hz, "
              + describeBits (bitsPerSample) + ", " + juce::String (audio.getNumChannels()) + " channels");
    }

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        fail ("encoding the output as " + nameOf (format) + " failed");

    writer.reset();
    return encoded;
}

juce::String AudioFiles::describeBits (int bitsPerSample)
{
    return bitsPerSample == 32 ? juce::String ("32-bit float") : juce::String (bitsPerSample) + "-bit";
}

void PendingOutputs::checkWritable (const juce::File& target, const juce::String& what)
{
    if (target.isDirectory())
        fail ("cannot write " + what + " " + quoted (target) + ": it is a directory");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        fail ("cannot write " + what + " " + quoted (target) + ": folder " + quoted (folder) + " does not exist");

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        fail ("cannot write " + what + " " + quoted (target) + ": folder " + quoted (folder) + " is not writable");
}

void PendingOutputs::add (const juce::File& target, const juce::MemoryBlock& data, const juce::String& what)
{
    checkWritable (target, what);

    Entry entry { target, std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile), what };
    const auto temporary = entry.temporary->getFile();

    // Hand-written rather than File::replaceWithData, to see a failed write or flush (a full disk).
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            fail ("cannot write " + what + " " + quoted (target) + ": " + out.getStatus().getErrorMessage());

        const bool written = out.write (data.getData(), data.getSize());
        out.flush();
        if (! written || out.getStatus().failed())
            fail ("cannot write " + what + " " + quoted (target) + ": " + out.getStatus().getErrorMessage());
    }

    entries.push_back (std::move (entry));
}

void PendingOutputs::commit()
{
    for (auto& entry : entries)
        if (! entry.temporary->overwriteTargetFileWithTemporary())
            fail ("cannot write " + entry.what + " " + quoted (entry.target) + ": renaming the temporary file failed");
    entries.clear();
}
}
