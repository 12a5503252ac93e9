#pragma once

#include "allpassdelay_f.h"
#include "biquadfilter_f.h"
#include "fractalnoise_f.h"
#include "modallpass_f.h"
#include "tankreverb_f.h"

#include <cmath>

namespace velmora::dsp
{
// The late reverberator the engine owns: the tank with a noise-modulated input
// diffusion stage and cross-fed all-pass chains in front, all-pass biquads on
// the feedback, coefficient jitter and a wider set of output taps. Reverb type
// 30 runs the plain tank instead. Configured and run by one thread at a time.
class latereverb_f : public tankreverb_f
{
public:
    static constexpr int numInputAllpasses = 10;
    static constexpr int numCrossAllpasses = 4;
    static constexpr int numExtraTaps = 20;
    static constexpr int plainTankType = 30;

    latereverb_f();
    ~latereverb_f() override;

    void rebuildForRate() override;
    void reserveForRate() override;
    void clear() override;
    void process (const float* inL, const float* inR, float* outL, float* outR, int count) override;

    // The input all-passes take -coefficient.
    void setInputDiffusion (float coefficient);
    float getInputDiffusion() const noexcept { return inputDiffusion; }
    void setCrossDiffusion (float coefficient);
    float getCrossDiffusion() const noexcept { return crossDiffusion; }
    void setCrossFeed (float gain) noexcept { crossFeed = gain; }
    void setNoiseToModulation (float gain) noexcept { noiseToModulation = gain; }
    void setNoiseToCoefficient (float gain) noexcept
    {
        noiseToCoefficient = gain;
        // The noise lies in [-1, 1]: the jitter never exceeds |gain|.
        coefficientJitter = std::abs (gain);
        updateLowBoostShare();
    }
    void setLoopAllpass (float centreHz, float bandwidthOctaves);

    float inputDiffusion = 0.78f;
    float noiseToModulation = 0.09f;
    float noiseToCoefficient = 0.06f;
    float crossDiffusion = 0.78f;
    float crossFeed = 0.4f;
    float loopAllpassFrequency = 150.0f;
    float loopAllpassBandwidth = 4.0f;

    biquadfilter_f loopAllpassL;
    biquadfilter_f loopAllpassR;
    fractalnoise_f noise;
    modallpass_f inputAllpassL[numInputAllpasses];
    modallpass_f inputAllpassR[numInputAllpasses];
    allpassdelay_f crossAllpassL[numCrossAllpasses];
    allpassdelay_f crossAllpassR[numCrossAllpasses];
    int extraTaps[numExtraTaps] = {};

private:
    void designLoopAllpasses();
    // As tankreverb_f::fitLines, for the input and cross all-passes.
    void fitDiffusers (float c, float d, bool reserveOnly);
    // tankreverb_f::prepareReads for this network: the input all-passes, the
    // nested-line taps of the output sums, and the next noise table.
    void prepareLateReads (int count) noexcept;
    void applyCrossDiffusion();
};
}
