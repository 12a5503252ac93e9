#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace velmora::render
{
// An input file read whole, with what the output needs to keep from it.
struct InputAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 24;
    bool isFloat = false;
    juce::String formatName;
};

// The three formats the tool reads and writes.
class AudioFiles
{
public:
    AudioFiles();

    // Throws RenderError for a missing, unreadable or unknown file, or one with
    // other than one or two channels.
    InputAudio read (const juce::File& file);

    // The format that writes `file`, chosen by its extension; throws for an unknown one.
    juce::AudioFormat& formatFor (const juce::File& file);

    // Bits per sample for the output; throws when the format cannot store them.
    int chooseBitDepth (juce::AudioFormat& format, SampleFormat requested, const InputAudio* input);

    // Encodes the whole render in memory, so a failing writer leaves no file behind.
    juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

    static juce::String describeBits (int bitsPerSample);

private:
    juce::AudioFormatManager formats;
};

// Outputs are written to hidden temporary files beside their targets and moved
// into place only when everything has been produced, so a failure leaves
// neither a partial file nor some outputs without the others.
class PendingOutputs
{
public:
    // Throws when the target's folder is missing or not writable, or the target is a folder.
    static void checkWritable (const juce::File& target, const juce::String& what);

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
}
