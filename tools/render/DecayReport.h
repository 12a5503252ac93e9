#pragma once

#include "RenderAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora::render
{
inline constexpr int reportWidth = 1200;
inline constexpr int reportHeight = 900;

// Pixel columns of the waveform pictures, which the summaries gather while rendering.
int waveformColumns();

// What the report shows besides the audio.
struct ReportText
{
    juce::String inputName;
    juce::String outputName;
    juce::String selection; // preset "Large Room" with 1 change
    juce::String formatSummary; // 48000 Hz, 24-bit, 5.20 s with 2.00 s tail
    juce::String decaySetting; // the lateDecay value as the plug-in shows it
};

// Draws input and output waveforms and the tail's energy decay curve with the
// measured RT60 into a reportWidth x reportHeight image, encoded as PNG.
// Runs without a display: JUCE's software renderer and the embedded typeface.
// `timelineSamples` is the length of the render, input and tail.
juce::MemoryBlock drawReportPng (const WaveformSummary& input,
                                 const WaveformSummary& output,
                                 juce::int64 timelineSamples,
                                 const DecayMeasurement& decay,
                                 const ReportText& text);
}
