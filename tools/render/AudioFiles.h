#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace velmora::render
{
// A file's full path in quotes, as every message of the tool names files.
juce::String quoted (const juce::File& file);

// An input opened for streaming, with what the output needs to keep from it.
// `lengthInSamples` is what the file really holds: a header that declares more
// is believed only as far as the data goes.
struct InputFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 lengthInSamples = 0;
    juce::int64 declaredLength = 0; // as the header says; larger when the file is cut short
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 24;
    bool isFloat = false;
};

// A mono float signal in memory as a reader, so the demo (and made-up test
// input) streams like a file.
class SamplesReader : public juce::AudioFormatReader
{
public:
    SamplesReader (std::vector<float> samples, double sampleRate);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

private:
    std::vector<float> samples;
};

// The three formats the tool reads and writes.
class AudioFiles
{
public:
    AudioFiles();

    // Throws RenderError for a missing, unreadable, unknown or damaged file, one
    // with other than one or two channels, or one that holds no audio.
    InputFile open (const juce::File& file);

    // The format that writes `file`, chosen by its extension; throws for an unknown one.
    juce::AudioFormat& formatFor (const juce::File& file);

    // Bits per sample for the output; throws when the format cannot store them.
    int chooseBitDepth (juce::AudioFormat& format, SampleFormat requested, const InputFile* input);

    static juce::String describeBits (int bitsPerSample);

private:
    juce::AudioFormatManager formats;
};

// Outputs are written to hidden temporary files beside their targets and moved
// into place only when everything has been produced, so a failure or an
// interruption leaves neither a partial file nor some outputs without the others.
class PendingOutputs
{
public:
    // Throws when the target's folder is missing or not writable, or the target is a folder.
    static void checkWritable (const juce::File& target, const juce::String& what);

    // The temporary file that becomes `target` on commit; it is deleted unless committed.
    juce::File reserve (const juce::File& target, const juce::String& what);

    void add (const juce::File& target, const juce::MemoryBlock& data, const juce::String& what);
    void commit();

private:
    struct Entry
    {
        juce::File target;
        std::unique_ptr<juce::TemporaryFile> temporary;
        juce::String what;
    };
    std::vector<Entry> entries;
};

// Encodes a render into a file chunk by chunk. The writer gets a stream that
// only forwards to one this class owns, so a failed write or flush (a full
// disk) is seen after the writer has rewritten its header.
class AudioOutput
{
public:
    // Throws when the file cannot be created or the writer refuses the format.
    AudioOutput (const juce::File& file, juce::AudioFormat& format, double sampleRate, int bitsPerSample, const juce::String& shownName);
    ~AudioOutput();

    void write (const juce::AudioBuffer<float>& audio, int numSamples);

    // Completes the header and flushes; throws when anything failed.
    void finish();

private:
    juce::String shownName;
    juce::FileOutputStream file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
}
