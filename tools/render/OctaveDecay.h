#pragma once

#include "DecayAnalysis.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Decay per octave band, measured the way a room acoustician does: the tail is
// split into octave bands, its energy collected in short frames, and each
// band's Schroeder curve fitted for T30 (T20 when a band stops short).
// Fed in chunks, so a render can be analysed while it streams by; plain C++
// so the tests can check it without hosting the plug-in.
namespace velmora::render
{
inline constexpr std::array<double, 7> octaveBandCentresHz { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

// A decay curve from frame energies: broadband (centreHz 0) or one band.
struct BandDecay
{
    double centreHz = 0.0;
    bool measurable = true; // false when the band reaches past the sample rate's limit
    std::vector<double> curveDb; // one value per frame, 0 dB first
    DecayFit fit;
};

struct OctaveDecay
{
    double frameSeconds = 0.0;
    BandDecay broadband;
    std::vector<BandDecay> bands; // in the order of octaveBandCentresHz
};

// Which curves an accumulator gathers: the broadband one alone (the render
// report's) or the octave bands too.
enum class DecayBands
{
    broadbandOnly,
    octaves
};

class OctaveDecayAccumulator
{
public:
    // The tail starts at `tailStart` (sample index into the stream): samples
    // before it are treated as silence, so the direct sound neither counts nor
    // rings on in the band filters. Frames are about `frameSeconds` long.
    OctaveDecayAccumulator (double sampleRate, int numChannels, std::int64_t tailStart, double frameSeconds = 0.001, DecayBands bands = DecayBands::octaves);

    // The next `numSamples` samples of every channel; chunks may be of any length.
    void process (const std::vector<const float*>& channels, int numSamples);

    // Schroeder curves and fits of what has been fed so far; `bands` is empty
    // when only the broadband curve is gathered.
    OctaveDecay analyse() const;

    int getFrameLength() const noexcept { return frameLength; }

private:
    // Direct form II transposed, in double precision: the 125 Hz band's poles
    // sit close to the unit circle at high rates.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double run (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    // Fourth-order Butterworth high-pass at the lower band edge, then
    // fourth-order Butterworth low-pass at the upper edge.
    using BandFilter = std::array<Biquad, 4>;

    void closeFrame();

    double sampleRate;
    int numChannels;
    bool withBands;
    std::int64_t tailStart;
    int frameLength;
    std::int64_t position = 0;
    int inFrame = 0;

    std::array<bool, octaveBandCentresHz.size()> measurable {};
    std::vector<std::array<BandFilter, octaveBandCentresHz.size()>> filters; // per channel
    std::array<double, octaveBandCentresHz.size() + 1> frameEnergy {}; // broadband first
    std::array<std::vector<double>, octaveBandCentresHz.size() + 1> frames;
};

// Backward-integrated frame energies in dB relative to the total; the first
// value is 0 dB, frames after the last energy read -infinity.
std::vector<double> schroederDecayDbFromEnergies (const std::vector<double>& frameEnergies);

// The result as JSON: `info` pairs (setting names and values) are written as
// strings, each curve every `curveStepSeconds` down to -90 dB.
std::string octaveDecayJson (const OctaveDecay& decay,
                             const std::vector<std::pair<std::string, std::string>>& info,
                             double curveStepSeconds = 0.01);

// One line for the terminal: "RT60 (T30) 1.23 s; 125 Hz 1.50 s, 250 Hz ...".
std::string octaveDecaySummary (const OctaveDecay& decay);
}
