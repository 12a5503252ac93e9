/*
 * Holds the settings the reverberators share and turns them into delay lengths and output gains.
 * Rate and size changes both go through rebuildForRate, which here sets the predelay again from
 * its duration. Every predelay change ends in setPredelaySamples, which picks the delayed pair by
 * sign. Wet level and width meet in updateWetMix, so each setter that touches either calls it.
 */
#include "reverbbase_f.h"

#include "Utilities.h"

#include <cstdio>

namespace velmora::dsp
{
reverbbase_f::reverbbase_f()
{
    // Virtual calls made in this constructor run this class's versions, as no subclass part exists
    // yet.
    setWet (1.0f);
    setDry (1.0f);
    width = 1.0f;
    updateWetMix();
    primeLengths = true;
    clearOnRateChange = false;
    sizeFactor = 1.0f;
    sampleRate = 48000.0f;
    predelayMs = 0.0f;
    // Comes after sampleRate is set, because the duration is found by dividing by it. Zero leaves
    // all four lines in pass-through.
    setPredelaySamples (0);
    reverbType = 0;
}

reverbbase_f::~reverbbase_f()
{
    dryDelayL.release();
    dryDelayR.release();
    wetDelayL.release();
    wetDelayR.release();
}

void reverbbase_f::setSampleRate (float hz)
{
    // The negated comparison turns away NaN as well as zero and negative rates.
    if (! (hz > 0.0f))
        return;

    sampleRate = hz;
    // Both calls read sampleRate, so it is stored before them; reserving first lets the rebuild
    // find its memory in place.
    reserveForRate();
    rebuildForRate();

    if (clearOnRateChange)
        clear();
}

void reverbbase_f::setCapacityLimits (float maxSizeFactor, float maxPredelayMs)
{
    // A negative or NaN limit becomes 0.
    capacitySizeFactor = maxSizeFactor > 0.0f ? maxSizeFactor : 0.0f;
    capacityPredelayMs = maxPredelayMs > 0.0f ? maxPredelayMs : 0.0f;
}

// Quantised as setPredelayMs does it.
void reverbbase_f::reserveForRate()
{
    // 100 ms at 48000 Hz gives 4800 samples. Only the wet pair is reserved, since the limit is
    // never negative and the dry pair serves negative predelays.
    const int n = static_cast<int> (static_cast<double> (capacityPredelayMs * sampleRate) / 1000.0);
    wetDelayL.reserve (n);
    wetDelayR.reserve (n);
}

float reverbbase_f::getSampleRate() const { return sampleRate; }

float reverbbase_f::getWorkingRate() const { return getSampleRate(); }

void reverbbase_f::setSizeFactor (float factor)
{
    if (! (factor > 0.0f))
        return;

    sizeFactor = factor;
    rebuildForRate();

    if (clearOnRateChange)
        clear();
}

float reverbbase_f::getSizeFactor() const { return sizeFactor; }

float reverbbase_f::getScaledRate() const { return getSizeFactor() * getSampleRate(); }

// The predelay keeps its duration (as quantised at the previous rate); the size
// factor does not scale it.
void reverbbase_f::rebuildForRate() { setPredelayMs (getPredelayMs()); }

void reverbbase_f::setReverbType (int type) { reverbType = type; }

int reverbbase_f::getReverbType() const { return reverbType; }

// Only the pair that matches the sign delays anything; the other pair goes back
// to pass-through, so a sign change never leaves dry and wet both delayed.
void reverbbase_f::setPredelaySamples (int n)
{
    predelaySamples = n;
    // The stored duration is that of the whole sample count: 10.01 ms at 48000 Hz becomes 480
    // samples, and getPredelayMs then returns 10.
    predelayMs = static_cast<float> (n) * 1000.0f / sampleRate;

    if (n > 0)
    {
        wetDelayL.resizeLazily (n);
        wetDelayR.resizeLazily (n);
    }
    else
    {
        wetDelayL.makePassThrough();
        wetDelayR.makePassThrough();
    }

    if (n < 0)
    {
        // The sign only selects the pair, so the length is negated back to a positive one.
        dryDelayL.resizeLazily (-n);
        dryDelayR.resizeLazily (-n);
    }
    else
    {
        dryDelayL.makePassThrough();
        dryDelayR.makePassThrough();
    }
}

void reverbbase_f::prepareDelayReads (int count) noexcept
{
    dryDelayL.prepareReads (count);
    dryDelayR.prepareReads (count);
    wetDelayL.prepareReads (count);
    wetDelayR.prepareReads (count);
}

int reverbbase_f::getPredelaySamples() const { return predelaySamples; }

void reverbbase_f::setPredelayMs (float ms)
{
    predelayMs = ms;
    const float product = ms * sampleRate;
    // The cast cuts toward zero, so 480.48 gives 480 and -480.48 gives -480.
    const int n = static_cast<int> (static_cast<double> (product) / 1000.0);
    setPredelaySamples (n);
}

float reverbbase_f::getPredelayMs() const { return predelayMs; }

int reverbbase_f::getLatency() const { return 0; }

void reverbbase_f::clear()
{
    dryDelayL.clear();
    dryDelayR.clear();
    wetDelayL.clear();
    wetDelayR.clear();
}

void reverbbase_f::setWetDb (float db)
{
    wetDb = db;
    wet = dbToLinear (db);
    // wetSame and wetCross are derived from wet and must follow it; the dry gain has no such
    // derived values.
    updateWetMix();
}

float reverbbase_f::getWetDb() const { return wetDb; }

// An exact 0 stores 2.0 dB rather than minus infinity.
void reverbbase_f::setWet (float gain)
{
    wet = gain;
    wetDb = gain == 0.0f ? 2.0f : linearToDb (gain);
    updateWetMix();
}

float reverbbase_f::getWet() const { return wet; }

void reverbbase_f::setDryDb (float db)
{
    dryDb = db;
    dry = dbToLinear (db);
}

float reverbbase_f::getDryDb() const { return dryDb; }

void reverbbase_f::setDry (float gain)
{
    dry = gain;
    dryDb = gain == 0.0f ? 2.0f : linearToDb (gain);
}

float reverbbase_f::getDry() const { return dry; }

void reverbbase_f::setWidth (float value)
{
    width = value;
    updateWetMix();
}

float reverbbase_f::getWidth() const { return width; }

// Only stores the flag; lengths change when scaledLengthPrime is next asked for them.
void reverbbase_f::setPrimeLengths (bool on) { primeLengths = on; }

bool reverbbase_f::getPrimeLengths() const { return primeLengths; }

void reverbbase_f::setClearOnRateChange (bool on) { clearOnRateChange = on; }

bool reverbbase_f::getClearOnRateChange() const { return clearOnRateChange; }

void reverbbase_f::printConfig() const
{
    std::fprintf (stderr, "*** reverb config ***\n");
    std::fprintf (stderr, "Fs = %f[Hz]\n", static_cast<double> (sampleRate));
    std::fprintf (stderr,
                  "Wet %f Dry %f Width %f\n",
                  static_cast<double> (wet),
                  static_cast<double> (dry),
                  static_cast<double> (width));
}

void reverbbase_f::updateWetMix()
{
    // The two gains add up to wet at any width: width 1 gives wet and 0, width 0.5 gives 0.75 and
    // 0.25 of wet, and width -1 gives 0 and wet.
    wetSame = (width * 0.5f + 0.5f) * wet;
    wetCross = (1.0f - width) * 0.5f * wet;
}

float reverbbase_f::clampFrequency (float hz) const
{
    // NaN fails the comparison and becomes 0, like a negative frequency.
    const float v = hz > 0.0f ? hz : 0.0f;
    const float nyquist = getWorkingRate() * 0.5f;
    return v > nyquist ? nyquist : v;
}

int reverbbase_f::scaledLength (float length, float factor) const
{
    const int n = static_cast<int> (length * factor);
    // The product is truncated, and a line needs at least one sample: length 2 at factor 0.4 gives
    // 0.8, then 0, and returns 1.
    return n > 0 ? n : 1;
}

int reverbbase_f::scaledLength (int length, float factor) const
{
    return scaledLength (static_cast<float> (length), factor);
}

int reverbbase_f::scaledLengthPrime (float length, float factor) const
{
    const int n = scaledLength (length, factor);
    // The minimum of 1 is applied before the prime lookup, so nextPrime never gets a zero or
    // negative length.
    return primeLengths ? primes.nextPrime (n) : n;
}

int reverbbase_f::scaledLengthPrime (int length, float factor) const
{
    // Float holds whole numbers exactly up to 16777216, so lengths up to there convert without
    // rounding.
    return scaledLengthPrime (static_cast<float> (length), factor);
}
}
