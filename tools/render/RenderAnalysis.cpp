/*
 * Condenses streamed audio into low and high values per picture column and running levels, and
 * picks the broadband part out of a measured decay. RenderAnalysis hands its chunks to a waveform
 * and a Levels; WaveformSummary counts its own position, so chunks must arrive in order without
 * gaps. readTailStart runs before the render, broadbandDecay after it.
 */
#include "RenderAnalysis.h"

#include "DecayReport.h"
#include "OctaveDecay.h"
#include "RenderError.h"

#include <cmath>

namespace velmora::render
{
WaveformSummary::WaveformSummary (int numChannels, int numColumns, juce::int64 timelineSamples)
    : columns (std::max (0, numColumns)), timeline (timelineSamples), lanes ((size_t) numChannels, std::vector<Column> ((size_t) columns))
{
}

// With 48000 samples over 100 columns, column 1 covers 479 up to but not including 960; sample 479
// is also the last of column 0.
juce::int64 WaveformSummary::columnStart (int column) const
{
    return std::max<juce::int64> (0, column * timeline / columns - 1);
}

// At least one sample wide: with 10 samples over 40 columns, column 4 ends at 2 instead of 1.
juce::int64 WaveformSummary::columnEnd (int column) const
{
    const auto first = column * timeline / columns;
    return std::max (first + 1, (column + 1) * timeline / columns);
}

void WaveformSummary::add (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    const auto end = position + numSamples;
    if (columns == 0 || timeline <= 0)
        return;

    while (firstOpenColumn < columns && columnEnd (firstOpenColumn) <= position)
        ++firstOpenColumn;

    // Folded in sample order, so the result is the same as one pass over the whole file.
    for (int column = firstOpenColumn; column < columns && columnStart (column) < end; ++column)
    {
        // Buffer indices of the column's part in this chunk; anything before position was folded
        // in by an earlier call.
        const auto from = (int) (std::max (columnStart (column), position) - position);
        const auto to = (int) (std::min (columnEnd (column), end) - position);

        for (int channel = 0; channel < getNumChannels(); ++channel)
        {
            const float* data = chunk.getReadPointer (channel);
            auto& c = lanes[(size_t) channel][(size_t) column];
            for (int i = from; i < to; ++i)
            {
                if (! c.any)
                {
                    c.low = c.high = data[i];
                    c.any = true;
                    continue;
                }
                c.low = std::min (c.low, data[i]);
                c.high = std::max (c.high, data[i]);
            }
        }
    }

    position = end;
}

void Levels::add (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    for (int channel = 0; channel < chunk.getNumChannels(); ++channel)
    {
        const float* data = chunk.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            // With peak as the first argument, std::max keeps it when the sample is NaN.
            peak = std::max (peak, std::abs (data[i]));
            if (std::isfinite (data[i]))
                sumOfSquares += (double) data[i] * (double) data[i];
        }
    }
    numValues += (juce::int64) numSamples * chunk.getNumChannels();
}

DecayMeasurement broadbandDecay (const OctaveDecay& measured, juce::int64 tailStart, double sampleRate)
{
    DecayMeasurement decay;
    decay.sampleRate = sampleRate;
    // A 44-sample frame at 44100 Hz gives 1002.27 values per second, not 1000. frameSeconds must
    // not be zero, so measured has to come from analyse, not a default OctaveDecay.
    decay.curveRate = sampleRate / std::round (measured.frameSeconds * sampleRate); // frames of whole samples
    decay.tailStart = tailStart;
    if (tailStart >= 0)
    {
        decay.curveDb = measured.broadband.curveDb;
        decay.fit = measured.broadband.fit;
    }
    return decay;
}

juce::int64 readTailStart (juce::AudioFormatReader& reader, juce::int64 length, int numChannels)
{
    constexpr int chunk = 32768;
    juce::AudioBuffer<float> buffer (numChannels, chunk);
    // The returned pointers lead into buffer, so the next read overwrites what they show; count
    // must not exceed chunk.
    const auto read = [&] (std::int64_t start, int count)
    {
        if (! reader.read (&buffer, 0, count, start, true, true))
            throw RenderError ("cannot read the input: the audio data is damaged or cut short");
        return std::vector<const float*> (buffer.getArrayOfReadPointers(), buffer.getArrayOfReadPointers() + numChannels);
    };

    const juce::int64 start = findTailStart (read, length, chunk);
    // At 48000 Hz the limit is 28800000 samples, so in a 57600000-sample input a start of 4800000
    // moves up to 28800000. For shorter inputs this is negative and start wins.
    const auto earliest = length - (juce::int64) (maxQuietSeconds * reader.sampleRate);
    return start < 0 ? start : std::max (start, earliest);
}

// Both waveforms span the whole render, tail included, so input columns past the input's end stay
// empty.
RenderAnalysis::RenderAnalysis (int numInputChannels, juce::int64 totalLength)
    : inputWaveform (numInputChannels, waveformColumns(), totalLength), outputWaveform (2, waveformColumns(), totalLength)
{
}

void RenderAnalysis::addInput (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    inputWaveform.add (chunk, numSamples);
    inputLevels.add (chunk, numSamples);
}

void RenderAnalysis::addOutput (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    outputWaveform.add (chunk, numSamples);
    outputLevels.add (chunk, numSamples);
}
}
