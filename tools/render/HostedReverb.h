#pragma once

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace velmora::render
{
// What a --set did: the value the parameter holds afterwards, and whether the
// request had to be clamped into the range or snapped onto the step grid.
struct AppliedSetting
{
    juce::String parameterId;
    double requested = 0.0;
    double applied = 0.0;
    bool clamped = false;
    bool snapped = false;
    juce::String shownValue; // as the plug-in shows it, with its unit: "2.50 s"
    juce::String rangeText; // "0.10 to 30.00 s"
};

// One ReverbAudioProcessor driven the way a plug-in host drives it: bus layout
// negotiation, prepareToPlay, processBlock in host-sized blocks, parameters
// moved through the parameter objects with normalised values. Lives on the
// tool's main thread, which is also the message thread.
class HostedReverb
{
public:
    HostedReverb();

    ReverbAudioProcessor& getProcessor() noexcept { return processor; }

    // A state file's block; throws RenderError for an unreadable file or one
    // that holds no Velmora state.
    static juce::MemoryBlock readStateFile (const juce::File& file);
    // A block readStateFile returned.
    void loadState (const juce::MemoryBlock& data);
    juce::MemoryBlock saveState();

    // By index ("15") or by name, any case ("large room"); returns the preset's name.
    juce::String selectPreset (const juce::String& nameOrIndex);

    // `valueText` is a number in the parameter's unit, optionally followed by the unit.
    AppliedSetting applySetting (const juce::String& parameterId, const juce::String& valueText);

    // Negotiates mono or stereo in, stereo out; throws when the processor refuses.
    void prepare (int numInputChannels, double sampleRate, int blockSize);

    // The tail the processor reports for the current setting, made safe to use
    // as a length (NaN, negative or endless tails are capped).
    double getReportedTailSeconds() const;

    // One stretch of a streaming render: the input that went in (silence in the
    // tail is not passed) and the output that came out, starting at `position`.
    struct Chunk
    {
        juce::int64 position;
        const juce::AudioBuffer<float>& input;
        int inputSamples;
        const juce::AudioBuffer<float>& output;
        int numSamples;
    };

    // Streams `inputLength` samples from `source`, then `tailSamples` of silence,
    // through processBlock in host-sized blocks, chunk by chunk so memory does
    // not grow with the length. `sink` sees every chunk in order and may throw
    // to stop the render. Throws RenderError when the source fails to read.
    void render (juce::AudioFormatReader& source,
                 juce::int64 inputLength,
                 juce::int64 tailSamples,
                 const std::function<void (const Chunk&)>& sink);

    void release();

    juce::String describePresets() const;
    juce::String describeParameters() const;
    juce::String describeSelection() const;

private:
    juce::RangedAudioParameter* findParameter (const juce::String& parameterId) const;

    ReverbAudioProcessor processor;
    int blockSize = 512;
    int numInputs = 2;
    bool prepared = false;
    int numSettingsApplied = 0;
};
}
