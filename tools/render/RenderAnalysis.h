#pragma once

#include "DecayAnalysis.h"
#include "OctaveDecay.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// What the report and the level summary need from a render, gathered while it
// streams past in chunks, so neither the input nor the output is ever held whole.
namespace velmora::render
{
// The minimum and maximum of the samples under each pixel column of a waveform
// picture, one lane per channel. A column also spans the sample before its own
// first one, so a zoomed-in waveform (fewer samples than columns) joins up.
class WaveformSummary
{
public:
    struct Column
    {
        float low = 0.0f;
        float high = 0.0f;
        bool any = false; // no sample under this column: beyond the end of the audio
    };

    WaveformSummary (int numChannels, int numColumns, juce::int64 timelineSamples);

    // The next `numSamples` samples of every channel, in order.
    void add (const juce::AudioBuffer<float>& chunk, int numSamples);

    int getNumChannels() const noexcept { return (int) lanes.size(); }
    int getNumColumns() const noexcept { return columns; }
    const Column& get (int channel, int column) const { return lanes[(size_t) channel][(size_t) column]; }

private:
    juce::int64 columnStart (int column) const;
    juce::int64 columnEnd (int column) const;

    int columns;
    juce::int64 timeline;
    juce::int64 position = 0;
    int firstOpenColumn = 0;
    std::vector<std::vector<Column>> lanes;
};

// Peak and RMS over all channels; non-finite samples count as silence for the
// RMS and are ignored by the peak.
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 numValues = 0;

    void add (const juce::AudioBuffer<float>& chunk, int numSamples);
    double rms() const { return numValues > 0 ? std::sqrt (sumOfSquares / (double) numValues) : 0.0; }
};

// The decay of a render's tail: where it starts (after the input's last
// sound), its Schroeder curve and the RT60 fitted to it.
struct DecayMeasurement
{
    juce::int64 tailStart = -1; // in samples; -1: the input is silent, there is no tail to measure
    std::vector<double> curveDb; // one value per frame of the tail
    DecayFit fit;
    double sampleRate = 48000.0;
    double curveRate = 1000.0; // curve values per second
};

// The report's view of a tail measured by an OctaveDecayAccumulator: its
// broadband curve and fit, none when `tailStart` is -1 (a silent input).
DecayMeasurement broadbandDecay (const OctaveDecay& measured, juce::int64 tailStart, double sampleRate);

// The tail start of a render's input (findTailStart), read ahead through
// `reader` before the render, as the decay needs it before the output it is
// fed. What the decay keeps is bounded: an input that stays below the
// threshold for longer than maxQuietSeconds at its end has its tail measured
// from that long before its end.
inline constexpr double maxQuietSeconds = 600.0;
juce::int64 readTailStart (juce::AudioFormatReader& reader, juce::int64 length, int numChannels);

// Levels always, waveforms when a report is drawn; the decay is measured beside them.
struct RenderAnalysis
{
    RenderAnalysis (int numInputChannels, juce::int64 totalLength);

    void addInput (const juce::AudioBuffer<float>& chunk, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& chunk, int numSamples);

    WaveformSummary inputWaveform, outputWaveform;
    Levels inputLevels, outputLevels;
};
}
