/*
 * Measures how sound energy dies away, broadband and per octave band. The accumulator filters each
 * sample from the tail start on and adds its squared value to the current frame; analyse turns the
 * frame energies into backward-summed decibel curves and fits an RT60 to each. Filter states, the
 * position and the open frame carry over between process calls, so a long signal can be fed in
 * consecutive pieces, in order. The text functions then write the result as JSON or as a one-line
 * summary.
 */
#include "OctaveDecay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velmora::render
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Pole pair quality factors of a fourth-order Butterworth response.
    constexpr std::array<double, 2> butterworthQ { 0.54119610014619698, 1.3065629648763766 };

    // The band edges stay below this share of the sample rate, where the
    // bilinear transform still keeps the response's shape.
    constexpr double highestEdgeShare = 0.45;

    // Fills one second-order section, scaled so that a0 is 1 and need not be stored. Low-pass and
    // high-pass share their poles and differ only in the b terms.
    template <typename Section>
    void design (Section& s, double cutoffHz, double q, double sampleRate, bool highPass)
    {
        const double w = 2.0 * pi * cutoffHz / sampleRate;
        const double cosW = std::cos (w);
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;

        const double b1 = highPass ? -(1.0 + cosW) : 1.0 - cosW;
        // For both types b0 is half the size of b1 and positive. At a quarter of the sample rate
        // the cosine is 0, so b1 is 1 or -1 and b0 is 0.5 before the division.
        s.b0 = std::abs (b1) / 2.0 / a0;
        s.b1 = b1 / a0;
        s.b2 = s.b0;
        s.a1 = -2.0 * cosW / a0;
        s.a2 = (1.0 - alpha) / a0;
    }

    // Would print "nan" or "inf" for such values, which JSON does not allow, so curveJson filters
    // them out first.
    std::string number (double value, int decimals)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, value);
        return text;
    }

    std::string quoted (const std::string& text)
    {
        std::string out = "\"";
        for (const char c : text)
        {
            if (c == '"' || c == '\\')
                out += '\\';
            // Control characters become a space instead of an escape. Without the cast, UTF-8
            // bytes above 127 would be negative where char is signed, and be replaced too.
            if (static_cast<unsigned char> (c) < 0x20)
            {
                out += ' ';
                continue;
            }
            out += c;
        }
        return out + "\"";
    }

    std::string curveJson (const BandDecay& band, double frameSeconds, double curveStepSeconds)
    {
        std::string out = "{\"centreHz\": " + number (band.centreHz, 0) + ", \"measurable\": " + (band.measurable ? "true" : "false");
        out += ", \"rt60\": " + (band.fit.valid ? number (band.fit.rt60Seconds, 4) : std::string ("null"));
        out += ", \"method\": " + (band.fit.valid ? quoted (band.fit.method) : std::string ("null"));
        out += ", \"curveStepSeconds\": " + number (curveStepSeconds, 4) + ", \"curveDb\": [";

        // Keeps every n-th frame: a step of 0.05 s over frames of 0.01 s takes every fifth. At
        // least 1, or the loop would never advance.
        const auto step = std::max<size_t> (1, static_cast<size_t> (std::lround (curveStepSeconds / frameSeconds)));
        for (size_t i = 0; i < band.curveDb.size(); i += step)
        {
            const double db = band.curveDb[i];
            // The curve never rises, so once it is below -90 dB or minus infinity all later points
            // are as well and the list can end here.
            if (! std::isfinite (db) || db < -90.0)
                break;
            out += (i == 0 ? "" : ", ") + number (db, 2);
        }
        return out + "]}";
    }
}

// Channel count and frame length are raised to at least 1 and a negative start to 0, so later
// divisions and indices hold. A frame of 0.01 s at 44100 Hz is 441 samples.
OctaveDecayAccumulator::OctaveDecayAccumulator (double rate, int channels, std::int64_t start, double frameSeconds, DecayBands bands)
    : sampleRate (rate), numChannels (std::max (1, channels)), withBands (bands == DecayBands::octaves), tailStart (std::max<std::int64_t> (0, start)), frameLength (std::max (1, static_cast<int> (std::lround (rate * frameSeconds)))), filters (withBands ? static_cast<size_t> (numChannels) : 0)
{
    for (size_t b = 0; b < octaveBandCentresHz.size() && withBands; ++b)
    {
        // An octave band reaches from its centre divided by the square root of 2 to its centre
        // times it: 1000 Hz covers about 707 to 1414 Hz.
        const double lower = octaveBandCentresHz[b] / std::sqrt (2.0);
        const double upper = octaveBandCentresHz[b] * std::sqrt (2.0);
        // A band at 8000 Hz ends near 11314 Hz: under the limit of 19845 Hz at a 44100 Hz rate,
        // over the limit of 7200 Hz at 16000 Hz.
        measurable[b] = upper < highestEdgeShare * sampleRate;

        for (auto& channel : filters)
        {
            auto& f = channel[b];
            if (! measurable[b])
                continue;
            // Two sections with different Q make each fourth-order edge: high-pass at the lower
            // one, then low-pass at the upper. Each channel has its own set, as the sections keep
            // running state.
            design (f[0], lower, butterworthQ[0], sampleRate, true);
            design (f[1], lower, butterworthQ[1], sampleRate, true);
            design (f[2], upper, butterworthQ[0], sampleRate, false);
            design (f[3], upper, butterworthQ[1], sampleRate, false);
        }
    }
}

void OctaveDecayAccumulator::process (const std::vector<const float*>& channels, int numSamples)
{
    const int usedChannels = std::min (numChannels, static_cast<int> (channels.size()));

    for (int i = 0; i < numSamples; ++i, ++position)
    {
        // Skipped samples do not reach the filters either, so these start from rest at the tail
        // start and carry nothing over from the sound before it.
        if (position < tailStart)
            continue;

        for (int c = 0; c < usedChannels; ++c)
        {
            double x = channels[static_cast<size_t> (c)][i];
            // A single NaN or infinity would stay in the recursive filters and spoil every later
            // frame, so it counts as silence.
            if (! std::isfinite (x))
                x = 0.0;

            // Slot 0 is broadband and band b uses slot b + 1. Channels add their energies, so
            // opposite phases do not cancel.
            frameEnergy[0] += x * x;
            if (! withBands)
                continue;
            auto& channelFilters = filters[static_cast<size_t> (c)];
            for (size_t b = 0; b < octaveBandCentresHz.size(); ++b)
            {
                if (! measurable[b])
                    continue;
                double y = x;
                for (auto& section : channelFilters[b])
                    y = section.run (y);
                frameEnergy[b + 1] += y * y;
            }
        }

        if (++inFrame == frameLength)
            closeFrame();
    }
}

void OctaveDecayAccumulator::closeFrame()
{
    // Bands that are not measurable get zeros, which keeps all frame lists the same length.
    // Without bands only slot 0 is in use.
    for (size_t k = 0; k < (withBands ? frames.size() : 1); ++k)
    {
        frames[k].push_back (frameEnergy[k]);
        frameEnergy[k] = 0.0;
    }
    inFrame = 0;
}

OctaveDecay OctaveDecayAccumulator::analyse() const
{
    const double frameRate = sampleRate / frameLength;

    auto curveOf = [&] (size_t k)
    {
        // Works on a copy, so a last, partly filled frame can be added without changing the state,
        // and process may continue afterwards.
        auto energies = frames[k];
        if (inFrame > 0)
            energies.push_back (frameEnergy[k]);
        return schroederDecayDbFromEnergies (energies);
    };

    OctaveDecay decay;
    decay.frameSeconds = frameLength / sampleRate;
    decay.broadband.curveDb = curveOf (0);
    decay.broadband.fit = measureRt60 (decay.broadband.curveDb, frameRate);

    for (size_t b = 0; b < octaveBandCentresHz.size() && withBands; ++b)
    {
        BandDecay band;
        band.centreHz = octaveBandCentresHz[b];
        band.measurable = measurable[b];
        // A band that is not measurable still gets an entry, with an empty curve, so the results
        // keep the order of the band table.
        if (band.measurable)
        {
            band.curveDb = curveOf (b + 1);
            band.fit = measureRt60 (band.curveDb, frameRate);
        }
        decay.bands.push_back (std::move (band));
    }
    return decay;
}

// Each point is the energy from that frame to the end, relative to the total. Energies 90, 9, 1
// sum backwards to 100, 10, 1 and give 0, -10, -20 dB.
std::vector<double> schroederDecayDbFromEnergies (const std::vector<double>& frameEnergies)
{
    std::vector<double> curve (frameEnergies.size(), 0.0);

    // Sum from the end so the small late terms are not lost against the large early ones.
    double energy = 0.0;
    // Testing before the decrement lets an unsigned index count down through 0 without wrapping,
    // and skips an empty list.
    for (size_t i = frameEnergies.size(); i-- > 0;)
    {
        energy += frameEnergies[i];
        curve[i] = energy;
    }

    const double total = curve.empty() ? 0.0 : curve.front();
    // Zero energy has no logarithm and a silent signal no total to divide by, so both give minus
    // infinity.
    for (auto& value : curve)
        value = (total > 0.0 && value > 0.0) ? 10.0 * std::log10 (value / total)
                                             : -std::numeric_limits<double>::infinity();
    return curve;
}

std::string octaveDecayJson (const OctaveDecay& decay,
                             const std::vector<std::pair<std::string, std::string>>& info,
                             double curveStepSeconds)
{
    std::string out = "{\n  \"info\": {";
    for (size_t i = 0; i < info.size(); ++i)
        out += (i == 0 ? "" : ", ") + quoted (info[i].first) + ": " + quoted (info[i].second);
    out += "},\n  \"frameSeconds\": " + number (decay.frameSeconds, 6) + ",\n";
    out += "  \"broadband\": " + curveJson (decay.broadband, decay.frameSeconds, curveStepSeconds) + ",\n";
    out += "  \"bands\": [\n";
    for (size_t b = 0; b < decay.bands.size(); ++b)
        out += "    " + curveJson (decay.bands[b], decay.frameSeconds, curveStepSeconds) + (b + 1 < decay.bands.size() ? ",\n" : "\n");
    return out + "  ]\n}\n";
}

std::string octaveDecaySummary (const OctaveDecay& decay)
{
    // A dash keeps the band's place in the line when no fit was possible.
    auto rt60 = [] (const BandDecay& band)
    { return band.fit.valid ? number (band.fit.rt60Seconds, 2) + " s" : std::string ("-"); };

    std::string out = "RT60 (" + (decay.broadband.fit.valid ? decay.broadband.fit.method : std::string ("T30")) + ") "
                      + rt60 (decay.broadband) + ";";
    for (size_t b = 0; b < decay.bands.size(); ++b)
    {
        const auto& band = decay.bands[b];
        out += (b == 0 ? " " : ", ") + number (band.centreHz, 0) + " Hz " + rt60 (band);
    }
    return out;
}
}
