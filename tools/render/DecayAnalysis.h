#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Decay measurements for the render report: where the tail of a render begins,
// its Schroeder energy decay curve and the RT60 read off that curve.
// Plain C++ so the tests can check the maths without hosting the plug-in.
namespace velmora::render
{
// The channels' samples [start, start + count) of an input read in chunks.
using ChunkReader = std::function<std::vector<const float*> (std::int64_t start, int count)>;

// One past the last input sample whose magnitude reaches the threshold relative
// to the input's peak: the output from there on is the tail the reverb adds.
// Returns -1 when the input is silent. The input is read in chunks, once
// forwards for the peak, then backwards from the end to that sample (usually
// within the last chunk), so it is never held whole.
std::int64_t findTailStart (const ChunkReader& read, std::int64_t length, int chunkLength = 32768, double thresholdDb = -60.0);

// The same over channels held in memory.
int findTailStart (const std::vector<const float*>& channels, int numSamples, double thresholdDb = -60.0);

// Backward-integrated energy (summed over all channels) from `start` to the end,
// in dB relative to the total; the first value is 0 dB. Silence after the last
// non-zero sample reads -infinity.
std::vector<double> schroederDecayDb (const std::vector<const float*>& channels, int start, int numSamples);

// Straight-line fit of a decay curve between two levels, extrapolated to -60 dB.
struct DecayFit
{
    bool valid = false;
    std::string method; // "T30" or, when the curve stops short of -35 dB, "T20"
    double rt60Seconds = 0.0;
    double slopeDbPerSecond = 0.0;
    double interceptDb = 0.0; // the fitted line at the curve's first sample
    double fitStartSeconds = 0.0;
    double fitEndSeconds = 0.0;
};

// T30: least squares over the part of the curve between -5 and -35 dB, RT60 = 60 / -slope.
// Falls back to T20 (-5 to -25 dB) when the curve does not reach -35 dB.
DecayFit measureRt60 (const std::vector<double>& decayDb, double sampleRate);
}
