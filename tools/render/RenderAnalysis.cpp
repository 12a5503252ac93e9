#include "RenderAnalysis.h"

#include "DecayReport.h"
#include "OctaveDecay.h"

#include <cmath>

namespace velmora::render
{
WaveformSummary::WaveformSummary (int numChannels, int numColumns, juce::int64 timelineSamples)
    : columns (std::max (0, numColumns)), timeline (timelineSamples), lanes ((size_t) numChannels, std::vector<Column> ((size_t) columns))
{
}

juce::int64 WaveformSummary::columnStart (int column) const
{
    return std::max<juce::int64> (0, column * timeline / columns - 1);
}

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
            peak = std::max (peak, std::abs (data[i]));
            if (std::isfinite (data[i]))
                sumOfSquares += (double) data[i] * (double) data[i];
        }
    }
    numValues += (juce::int64) numSamples * chunk.getNumChannels();
}

DecayTracker::DecayTracker (double rate, juce::int64 length)
    : sampleRate (rate), inputLength (length), frameLength (std::max (1, (int) std::lround (rate / 1000.0))), maxQuietFrames ((juce::int64) (maxQuietSeconds * rate / frameLength))
{
}

void DecayTracker::addInput (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    for (int i = 0; i < numSamples && inputPosition < inputLength; ++i)
    {
        for (int channel = 0; channel < chunk.getNumChannels(); ++channel)
        {
            const float magnitude = std::abs (chunk.getReadPointer (channel)[i]);
            inputPeak = std::max (inputPeak, magnitude);
            framePeak = std::max (framePeak, magnitude);
        }

        if (++inputPosition % frameLength == 0 || inputPosition == inputLength)
            closeInputFrame();
    }

    // Output before the earliest frame the tail can start at is never needed.
    const auto inputFrame = inputPosition / frameLength;
    auto needed = candidates.empty() ? inputFrame : candidates.front().frame + 1;
    needed = std::max (needed, inputFrame - maxQuietFrames);
    dropFramesBefore (needed);
}

void DecayTracker::closeInputFrame()
{
    const auto frame = (inputPosition - 1) / frameLength;
    const float threshold = tailThreshold (inputPeak);

    // A frame is a candidate while no later frame is as loud, and only while it
    // reaches the threshold: the peak, and so the threshold, only grow.
    while (! candidates.empty() && (candidates.back().peak <= framePeak || candidates.back().peak < threshold))
        candidates.pop_back();
    if (framePeak > 0.0f && framePeak >= threshold)
        candidates.push_back ({ frame, framePeak });

    framePeak = 0.0f;
}

void DecayTracker::dropFramesBefore (juce::int64 frame)
{
    while (firstEnergyFrame < frame && ! energies.empty())
    {
        energies.pop_front();
        ++firstEnergyFrame;
    }
    firstEnergyFrame = std::max (firstEnergyFrame, frame);

    while (! candidates.empty() && candidates.front().frame + 1 < firstEnergyFrame)
        candidates.pop_front();
}

void DecayTracker::addOutput (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    for (int i = 0; i < numSamples; ++i, ++outputPosition)
    {
        const auto frame = outputPosition / frameLength;
        if (frame < firstEnergyFrame)
            continue;

        const auto index = (size_t) (frame - firstEnergyFrame);
        if (index >= energies.size())
            energies.resize (index + 1, 0.0);

        for (int channel = 0; channel < chunk.getNumChannels(); ++channel)
        {
            const double x = chunk.getReadPointer (channel)[i];
            if (std::isfinite (x))
                energies[index] += x * x;
        }
    }
}

DecayMeasurement DecayTracker::finish() const
{
    DecayMeasurement decay;
    decay.sampleRate = sampleRate;
    decay.curveRate = sampleRate / frameLength;

    if (! (inputPeak > 0.0f) || ! std::isfinite (inputPeak))
        return decay;

    // The last frame that still reaches the final threshold; when it lies before
    // the kept frames, the input was quiet for longer than is kept.
    const float threshold = tailThreshold (inputPeak);
    auto tailFrame = firstEnergyFrame;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (it->peak >= threshold)
        {
            tailFrame = std::max (firstEnergyFrame, it->frame + 1);
            break;
        }

    decay.tailStart = std::min (inputLength, tailFrame * frameLength);

    const auto skip = (size_t) std::min<juce::int64> ((juce::int64) energies.size(), tailFrame - firstEnergyFrame);
    const std::vector<double> tail (energies.begin() + (std::ptrdiff_t) skip, energies.end());
    decay.curveDb = schroederDecayDbFromEnergies (tail);
    decay.fit = measureRt60 (decay.curveDb, decay.curveRate);
    return decay;
}

RenderAnalysis::RenderAnalysis (int numInputChannels, juce::int64 inputLength, juce::int64 totalLength, double sampleRate)
    : inputWaveform (numInputChannels, waveformColumns(), totalLength), outputWaveform (2, waveformColumns(), totalLength), decay (sampleRate, inputLength)
{
}

void RenderAnalysis::addInput (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    inputWaveform.add (chunk, numSamples);
    inputLevels.add (chunk, numSamples);
    decay.addInput (chunk, numSamples);
}

void RenderAnalysis::addOutput (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    outputWaveform.add (chunk, numSamples);
    outputLevels.add (chunk, numSamples);
    decay.addOutput (chunk, numSamples);
}
}
