#pragma once

#include "DecayAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>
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

// The tail's energy decay at about 1 ms resolution. The tail starts after the
// input's last frame that reaches -60 dB against the input's peak; the output's
// frame energies are kept from the earliest frame where that can still be.
// Memory is bounded: at most `maxQuietSeconds` of input before the tail start
// are kept (an input that stays below -60 dB for longer has its tail measured
// from there), plus the tail itself.
class DecayTracker
{
public:
    static constexpr double maxQuietSeconds = 600.0;

    DecayTracker (double sampleRate, juce::int64 inputLength);

    void addInput (const juce::AudioBuffer<float>& chunk, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& chunk, int numSamples);

    DecayMeasurement finish() const;

    int getFrameLength() const noexcept { return frameLength; }

private:
    struct Candidate
    {
        juce::int64 frame;
        float peak;
    };

    void closeInputFrame();
    void dropFramesBefore (juce::int64 frame);

    double sampleRate;
    juce::int64 inputLength;
    int frameLength;
    juce::int64 maxQuietFrames;

    float inputPeak = 0.0f;
    juce::int64 inputPosition = 0;
    float framePeak = 0.0f;
    std::deque<Candidate> candidates; // last frames of each loudness, peaks falling towards the back

    juce::int64 outputPosition = 0;
    juce::int64 firstEnergyFrame = 0;
    std::deque<double> energies; // output energy per frame from firstEnergyFrame on
};

// All of it for one render: levels always, waveforms and decay when a report is drawn.
struct RenderAnalysis
{
    RenderAnalysis (int numInputChannels, juce::int64 inputLength, juce::int64 totalLength, double sampleRate);

    void addInput (const juce::AudioBuffer<float>& chunk, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& chunk, int numSamples);

    WaveformSummary inputWaveform, outputWaveform;
    Levels inputLevels, outputLevels;
    DecayTracker decay;
};
}
