#pragma once

#include "Utilities.h"
#include "fifodelay_f.h"

namespace velmora::dsp
{
// Abstract base of every reverberator: rate and room-size factor behind all
// delay lengths, the predelay, and the wet/dry/width gains of the output stage.
// Owned by value by its subclass's owner (the engine) and used by one thread at
// a time. The operations call each other through the virtual table, so an
// override changes every operation that relies on it.
class reverbbase_f
{
public:
    reverbbase_f();
    virtual ~reverbbase_f();

    reverbbase_f (const reverbbase_f&) = delete;
    reverbbase_f& operator= (const reverbbase_f&) = delete;

    // Reserves the lines' memory for the capacity limits at the new rate, then
    // rebuilds: size and predelay changes within the limits allocate nothing.
    virtual void setSampleRate (float hz);
    // The largest size factor and predelay the lines keep memory for from the
    // next setSampleRate on (0: only what the current settings need).
    virtual void setCapacityLimits (float maxSizeFactor, float maxPredelayMs);
    // Grows the lines' memory for the capacity limits at the current rate;
    // each reverberator adds its own lines.
    virtual void reserveForRate();
    virtual float getSampleRate() const;
    // Rate used to design filters and to clamp frequencies.
    virtual float getWorkingRate() const;
    virtual void setSizeFactor (float factor);
    virtual float getSizeFactor() const;
    // Seconds times this rate gives a size-scaled length in samples.
    virtual float getScaledRate() const;
    virtual void rebuildForRate();
    virtual void setReverbType (int type);
    virtual int getReverbType() const;
    virtual void setPredelaySamples (int n);
    virtual int getPredelaySamples() const;
    virtual void setPredelayMs (float ms);
    virtual float getPredelayMs() const;
    virtual int getLatency() const;
    virtual void clear();
    // Overwrites count samples of outL/outR; the outputs must not alias the inputs.
    virtual void process (const float* inL, const float* inR, float* outL, float* outR, int count) = 0;
    virtual void setWetDb (float db);
    virtual float getWetDb() const;
    virtual void setWet (float gain);
    virtual float getWet() const;
    virtual void setDryDb (float db);
    virtual float getDryDb() const;
    virtual void setDry (float gain);
    virtual float getDry() const;
    virtual void setWidth (float value);
    virtual float getWidth() const;
    virtual void setPrimeLengths (bool on);
    virtual bool getPrimeLengths() const;
    virtual void setClearOnRateChange (bool on);
    virtual bool getClearOnRateChange() const;
    virtual void printConfig() const;
    virtual void updateWetMix();
    virtual float clampFrequency (float hz) const;
    virtual int scaledLength (float length, float factor) const;
    virtual int scaledLength (int length, float factor) const;
    virtual int scaledLengthPrime (float length, float factor) const;
    virtual int scaledLengthPrime (int length, float factor) const;
    // Before every process run of count samples: the predelay lines write the
    // zeros a growth added as their reads reach them.
    void prepareDelayReads (int count) noexcept;

    // Negative values delay the dry signal instead of the wet one.
    int predelaySamples = 0;
    fifodelay_f dryDelayL;
    fifodelay_f dryDelayR;
    fifodelay_f wetDelayL;
    fifodelay_f wetDelayR;
    float sampleRate = 48000.0f;
    float sizeFactor = 1.0f;
    float predelayMs = 0.0f;
    float capacitySizeFactor = 0.0f;
    float capacityPredelayMs = 0.0f;
    float wetDb = 0.0f;
    float wet = 1.0f;
    float wetSame = 1.0f;
    float wetCross = 0.0f;
    float dryDb = 0.0f;
    float dry = 1.0f;
    // 1 keeps the sides apart, 0 mixes them equally, -1 swaps them.
    float width = 1.0f;
    bool primeLengths = true;
    bool clearOnRateChange = false;
    int reverbType = 0;
    // Behind scaledLengthPrime; each reverberator fills it for its longest
    // lines when it reserves for a rate.
    primetable_f primes;
};
}
