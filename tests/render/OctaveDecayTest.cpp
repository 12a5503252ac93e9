#include <gtest/gtest.h>

#include "OctaveDecay.h"

#include <cmath>

using namespace velmora::render;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A tone under an exponential envelope that falls 60 dB in rt60 seconds,
// starting `delay` samples in.
std::vector<float> decayingTone (double frequency, double rt60, double sampleRate, double seconds, int delay = 0)
{
    std::vector<float> out ((size_t) (seconds * sampleRate));
    for (size_t i = (size_t) delay; i < out.size(); ++i)
    {
        const double t = (double) (i - (size_t) delay) / sampleRate;
        out[i] = (float) (0.5 * std::sin (2.0 * pi * frequency * t) * std::pow (10.0, -3.0 * t / rt60));
    }
    return out;
}

OctaveDecay analyseInChunks (const std::vector<float>& signal, double sampleRate, int chunk, int tailStart = 0, DecayBands bands = DecayBands::octaves)
{
    OctaveDecayAccumulator accumulator (sampleRate, 1, tailStart, 0.001, bands);
    for (size_t i = 0; i < signal.size(); i += (size_t) chunk)
    {
        const int n = (int) std::min<size_t> ((size_t) chunk, signal.size() - i);
        accumulator.process ({ signal.data() + i }, n);
    }
    return accumulator.analyse();
}
}

// Each band reads the decay of a tone at its centre.
TEST (OctaveDecay, EachBandMeasuresTheToneAtItsCentre)
{
    const double sampleRate = 48000.0;
    const double rt60s[] = { 2.4, 1.8, 1.5, 1.2, 0.9, 0.6, 0.4 };

    for (size_t b = 0; b < octaveBandCentresHz.size(); ++b)
    {
        const auto centre = octaveBandCentresHz[b];
        const auto decay = analyseInChunks (decayingTone (centre, rt60s[b], sampleRate, rt60s[b] * 1.2), sampleRate, 4096);

        ASSERT_EQ (decay.bands.size(), octaveBandCentresHz.size());
        const auto& band = decay.bands[b];
        EXPECT_EQ (band.centreHz, centre);
        ASSERT_TRUE (band.fit.valid) << centre << " Hz";
        EXPECT_EQ (band.fit.method, "T30") << centre << " Hz";
        EXPECT_NEAR (band.fit.rt60Seconds, rt60s[b], 0.03 * rt60s[b]) << centre << " Hz";
        EXPECT_NEAR (decay.broadband.fit.rt60Seconds, rt60s[b], 0.03 * rt60s[b]) << centre << " Hz broadband";
    }
}

// Two tones three octaves apart, decaying at different rates: each band reads
// its own tone, not the other one leaking through.
TEST (OctaveDecay, BandsSeparateTonesThreeOctavesApart)
{
    const double sampleRate = 48000.0;
    const auto low = decayingTone (125.0, 3.0, sampleRate, 3.5);
    const auto high = decayingTone (1000.0, 0.5, sampleRate, 3.5);
    std::vector<float> both (low.size());
    for (size_t i = 0; i < both.size(); ++i)
        both[i] = low[i] + high[i];

    const auto decay = analyseInChunks (both, sampleRate, 512);
    EXPECT_NEAR (decay.bands[0].fit.rt60Seconds, 3.0, 0.09);
    EXPECT_NEAR (decay.bands[3].fit.rt60Seconds, 0.5, 0.015);
}

// Streaming: the chunk lengths a renderer hands over do not change a single
// value, and samples before the tail start neither count nor ring on.
TEST (OctaveDecay, ChunkingAndWhatComesBeforeTheTailChangeNothing)
{
    const double sampleRate = 44100.0;
    const int tailStart = 3000;
    auto signal = decayingTone (700.0, 1.0, sampleRate, 1.5, tailStart);
    const auto whole = analyseInChunks (signal, sampleRate, (int) signal.size(), tailStart);

    for (const int chunk : { 1, 37, 512, 44100 })
    {
        const auto chunked = analyseInChunks (signal, sampleRate, chunk, tailStart);
        EXPECT_EQ (chunked.broadband.curveDb, whole.broadband.curveDb) << "chunk " << chunk;
        for (size_t b = 0; b < whole.bands.size(); ++b)
            EXPECT_EQ (chunked.bands[b].curveDb, whole.bands[b].curveDb) << "chunk " << chunk << ", band " << b;

        // The broadband curve alone, as the report gathers it, is the same curve with the same fit.
        const auto alone = analyseInChunks (signal, sampleRate, chunk, tailStart, DecayBands::broadbandOnly);
        EXPECT_EQ (alone.broadband.curveDb, whole.broadband.curveDb) << "chunk " << chunk;
        EXPECT_EQ (alone.broadband.fit.rt60Seconds, whole.broadband.fit.rt60Seconds) << "chunk " << chunk;
        EXPECT_TRUE (alone.bands.empty()) << "chunk " << chunk;
    }

    // A loud burst (the dry sound) before the tail start is not measured.
    for (int i = 0; i < tailStart; ++i)
        signal[(size_t) i] = (i % 2 == 0) ? 1.0f : -1.0f;
    const auto withBurst = analyseInChunks (signal, sampleRate, 512, tailStart);
    EXPECT_EQ (withBurst.broadband.curveDb, whole.broadband.curveDb);
    EXPECT_EQ (withBurst.bands[3].curveDb, whole.bands[3].curveDb);
    EXPECT_EQ (whole.broadband.curveDb.size(), (size_t) std::ceil ((double) (signal.size() - tailStart) / 44.0));
}

TEST (OctaveDecay, BandsPastTheRateLimitAreNotMeasured)
{
    // At 16 kHz the 8 kHz band's upper edge (11.3 kHz) lies above the Nyquist frequency.
    const auto decay = analyseInChunks (decayingTone (1000.0, 0.5, 16000.0, 1.0), 16000.0, 256);
    EXPECT_TRUE (decay.bands[5].measurable);
    EXPECT_FALSE (decay.bands[6].measurable);
    EXPECT_FALSE (decay.bands[6].fit.valid);

    const auto json = octaveDecayJson (decay, { { "selection", "a \"quoted\" name" } });
    EXPECT_NE (json.find ("\"centreHz\": 8000, \"measurable\": false, \"rt60\": null"), std::string::npos) << json;
    EXPECT_NE (json.find ("a \\\"quoted\\\" name"), std::string::npos) << json;
    EXPECT_NE (octaveDecaySummary (decay).find ("8000 Hz -"), std::string::npos);
}

TEST (OctaveDecay, SilenceHasNoDecay)
{
    const std::vector<float> silence (4800, 0.0f);
    const auto decay = analyseInChunks (silence, 48000.0, 480);
    EXPECT_FALSE (decay.broadband.fit.valid);
    for (const auto& band : decay.bands)
        EXPECT_FALSE (band.fit.valid);
}
