#pragma once

#include "biquadfilter_f.h"
#include "dampedcomb_f.h"
#include "dcblocker_f.h"
#include "fifodelay_f.h"
#include "modallpass_f.h"
#include "nestedallpass2_f.h"
#include "nestedallpass3_f.h"
#include "onepole_f.h"
#include "reverbbase_f.h"
#include "sinelfo_f.h"
#include "spankernels_f.h"

namespace velmora::dsp
{
// Stereo tank reverberator: two halves of modulated and nested all-passes,
// delay lines and damping that feed each other, read out through taps, two
// gain-modulated feed-forward combs and output low-passes. Base of the late
// reverberator the engine owns; configured and run by one thread at a time.
class tankreverb_f : public reverbbase_f
{
public:
    // Every nominal length is a sample count at this rate and size factor 1.
    static constexpr float referenceRate = 34125.0f;
    static constexpr int numOutputTaps = 11;

    tankreverb_f();
    ~tankreverb_f() override;

    void rebuildForRate() override;
    void reserveForRate() override;
    void clear() override;
    void process (const float* inL, const float* inR, float* outL, float* outR, int count) override;

    void setDecayTime (float seconds);
    float getDecayTime() const noexcept { return decayTime; }
    void setLoopDecayBase (float gain);
    float getLoopDecayBase() const noexcept { return loopDecayBase; }
    void setDiffusionDecayBase1 (float gain);
    float getDiffusionDecayBase1() const noexcept { return diffusionDecayBase1; }
    void setDiffusionDecayBase2 (float gain);
    float getDiffusionDecayBase2() const noexcept { return diffusionDecayBase2; }
    void setDiffusionDecayBase3 (float gain);
    float getDiffusionDecayBase3() const noexcept { return diffusionDecayBase3; }
    void setDiffusionTimeScale (float factor);
    float getDiffusionTimeScale() const noexcept { return diffusionTimeScale; }

    void setDcCutFrequency (float hz);
    float getDcCutFrequency() const noexcept { return dcCutFrequency; }
    void setInputLowpass (float hz);
    float getInputLowpass() const noexcept { return inputLowpassFrequency; }
    void setLoopLowpass (float hz);
    float getLoopLowpass() const noexcept { return loopLowpassFrequency; }
    void setOutputLowpass (float hz);
    float getOutputLowpass() const noexcept { return outputLowpassFrequency; }
    void setOutputLowpassBandwidth (float octaves);
    float getOutputLowpassBandwidth() const noexcept { return outputLowpassBandwidth; }
    void setLowBoostFrequency (float hz);
    float getLowBoostFrequency() const noexcept { return lowBoostFrequency; }
    void setLowBoostBandwidth (float octaves);
    float getLowBoostBandwidth() const noexcept { return lowBoostBandwidth; }
    void setLowBoostAmount (float gain);
    float getLowBoostAmount() const noexcept { return lowBoostAmount; }

    void setLoopDiffusion1 (float coefficient);
    float getLoopDiffusion1() const noexcept { return loopDiffusion1; }
    void setLoopDiffusion2 (float coefficient);
    float getLoopDiffusion2() const noexcept { return loopDiffusion2; }
    void setNestedDiffusion1 (float coefficient);
    float getNestedDiffusion1() const noexcept { return nestedDiffusion1; }
    void setNestedDiffusion2 (float coefficient);
    float getNestedDiffusion2() const noexcept { return nestedDiffusion2; }

    void setModulationRate (float hz);
    float getModulationRate() const noexcept { return modulationRate; }
    void setModulationSmoothing (float hz);
    float getModulationSmoothing() const noexcept { return modulationSmoothing; }
    void setModulationDepth (float depth);
    float getModulationDepth() const noexcept { return modulationDepth; }
    void setCombModRate (float hz);
    float getCombModRate() const noexcept { return combModRate; }
    // Re-lengths the two combs; allocates beyond their capacity.
    void setCombModDelay (float ms);
    float getCombModDelay() const noexcept { return combModDelay; }
    void setCombModSmoothing (float hz);
    float getCombModSmoothing() const noexcept { return combModSmoothing; }
    void setCombModDepth (float depth);
    float getCombModDepth() const noexcept { return combModDepth; }

    float getLoopGain() const noexcept { return loopGain; }

    // loopGain from the decay time, and the all-pass decay gains.
    void updateDecayGains();

    // t-th most recent value written into a line, 1 being the value written
    // this sample; valid for 1 <= t <= size, after the sample's write.
    static float tap (const float* buffer, int writeIndex, int size, int t) noexcept
    {
        int i = writeIndex - t;
        if (i < 0)
            i += size;
        return buffer[i];
    }

    static float tap (const fifodelay_f& line, int t) noexcept { return line.tap (t); }

    float decayTime = 2.0f;
    float loopDecayBase = 0.237f;
    float dcCutFrequency = 5.0f;
    float inputLowpassFrequency = 20000.0f;
    float loopLowpassFrequency = 9000.0f;
    float lowBoostFrequency = 500.0f;
    float outputLowpassFrequency = 10000.0f;
    float outputLowpassBandwidth = 2.0f;
    float diffusionDecayBase1 = 0.938f;
    float diffusionDecayBase2 = 0.844f;
    float diffusionDecayBase3 = 0.906f;
    float diffusionTimeScale = 1.0f;
    float loopDiffusion1 = 0.375f;
    float loopDiffusion2 = 0.312f;
    float nestedDiffusion2 = 0.406f;
    float nestedDiffusion1 = 0.25f;
    float modulationRate = 0.5f;
    float modulationSmoothing = 20.0f;
    float modulationDepth = 0.5f;
    float combModRate = 2.4f;
    float combModDelay = 22.0f;
    float combModSmoothing = 12.0f;
    float combModDepth = 0.3f;
    float lowBoostBandwidth = 2.0f;
    float lowBoostAmount = 0.1f;
    float loopGain = 0.0f;
    // The share of the low boost actually fed back: lowBoostAmount, unless the
    // boost would lift the loop above unity gain, where the tail would stop
    // decaying at low frequencies and grow without bound (updateLowBoostShare).
    float lowBoostShare = 0.1f;
    // Largest deviation of the tank all-pass coefficients from their base
    // values while processing; the late reverberator's noise jitter sets it.
    float coefficientJitter = 0.0f;

    dcblocker_f dcCutL;
    dcblocker_f dcCutR;
    onepole_f inputLowpassL;
    onepole_f inputLowpassR;
    onepole_f loopLowpassL;
    onepole_f loopLowpassR;
    biquadfilter_f lowBoostL;
    biquadfilter_f lowBoostR;
    biquadfilter_f outputFilterL;
    biquadfilter_f outputFilterR;
    fifodelay_f lineL1;
    fifodelay_f lineL2;
    fifodelay_f lineL3;
    fifodelay_f lineL4;
    fifodelay_f lineR3;
    fifodelay_f lineR1;
    fifodelay_f lineR2;
    fifodelay_f lineR4;
    modallpass_f tankAllpassL1;
    modallpass_f tankAllpassL2;
    modallpass_f tankAllpassR1;
    modallpass_f tankAllpassR2;
    nestedallpass2_f nested2L;
    nestedallpass2_f nested2R;
    nestedallpass3_f nested3L;
    nestedallpass3_f nested3R;
    sinelfo_f modLfo;
    sinelfo_f combLfo;
    onepole_f modSmoother;
    onepole_f combSmoother;
    dampedcomb_f combL;
    dampedcomb_f combR;
    int outputTaps[numOutputTaps] = {};

protected:
    static float clampUnit (float v) noexcept { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

    static void writeLine (fifodelay_f& line, float v) noexcept { line.write (v); }

    // Peak gain, over all frequencies, of the decaying all-passes of one half.
    float allpassPeakGain() const noexcept;
    void updateLowBoostShare() noexcept;
    void designOutputFilters();
    void designLowBoostFilters();
    void applyDiffusionCoefficients();
    // Lines for scale c (rate times size factor over the reference rate) and
    // rate scale d: resized, or only their memory reserved.
    void fitLines (float c, float d, bool reserveOnly);
    // One line at these lengths: its memory reserved, or re-lengthed lazily
    // (what a growth adds, or a restart leaves stale, is zeroed as the reads
    // reach it: prepareReads).
    template <typename Line, typename... Lengths>
    static void fitLine (Line& line, bool reserveOnly, Lengths... lengths)
    {
        if (reserveOnly)
            line.reserve (lengths...);
        else
            line.resizeLazily (lengths...);
    }
    // Before every run of count samples: the lines a rebuild restarted from
    // silence zero what the run will read of their old contents. The plain
    // tank reads no nested-line taps; the late reverberator adds its own.
    void prepareReads (int count) noexcept;
    // The parts both networks share: tank all-passes, output combs and predelays.
    void prepareTankAllpasses (int count) noexcept;

    // finishSample over a run, each stage over the whole run, with the comb
    // gains drawn ahead (combGain per sample, as the caller's modulation
    // draws it) and negated for the right comb.
    void finishSpan (const spankernels_f& kernels,
                     const float* gain,
                     const float* negatedGain,
                     const float* tapL,
                     const float* tapR,
                     const float* dryL,
                     const float* dryR,
                     float* outL,
                     float* outR,
                     int count) noexcept;

    // One sample's comb modulation from combLfo and combSmoother (or copies
    // of them): the left comb's feedback.
    float combGain (sinelfo_f& lfo, onepole_f& smoother) const noexcept { return smoother.process (clampUnit (lfo.next()) * combModDepth); }

    // Comb modulation, combs, output low-passes, predelays and the width mix:
    // the output stage both processes share. dryL/dryR are the inputs as the
    // dry path takes them.
    void finishSample (float tapL, float tapR, float dryL, float dryR, float* outL, float* outR) noexcept
    {
        const float g = combGain (combLfo, combSmoother);
        combL.setFeedback (g);
        combR.setFeedback (-g);

        float wL = outputFilterL.process (combL.processFeedForward (tapL));
        float wR = outputFilterR.process (combR.processFeedForward (tapR));

        wL = wetDelayL.process (wL);
        wR = wetDelayR.process (wR);
        const float dL = dryDelayL.process (dryL);
        const float dR = dryDelayR.process (dryR);

        *outL = flushNonNormal (wL * wetSame + wR * wetCross + dL * dry);
        *outR = flushNonNormal (wR * wetSame + wL * wetCross + dR * dry);
    }
};
}
