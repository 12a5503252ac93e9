#pragma once

#include "allpassdelay_f.h"
#include "biquadfilter_f.h"
#include "fractalnoise_f.h"
#include "modallpass_f.h"
#include "silence_f.h"
#include "tankreverb_f.h"

#include <array>
#include <cmath>
#include <cstdint>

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
    // The predelays and the tank's delay lines.
    static constexpr int numFixedLines = 12;
    static_assert (numInputAllpasses % 2 == 0, "the input diffusion runs its stages two at a time");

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

    // Samples in a row of exact +0 input and output below the floor
    // (silence::quietFloor); from quietCheckInterval of them on, the state is
    // scanned a little per sample (silence::floorScan). Once every value lies
    // below the floor the state counts as +0 and the network rests: only what
    // moves without signal moves.
    static constexpr int quietCheckInterval = 4096;
    static constexpr int scanPerSample = 64;
    // The fixed lines, the cross all-passes (left, right), then the lines of
    // forEachLine.
    static constexpr int numRings = numFixedLines + 2 * numCrossAllpasses + 4 + 2 * numInputAllpasses + 2 * 2 + 2 * 3 + 2;
    int quietSamples = 0;
    bool resting = false;
    int restsBegun = 0;
    std::uintptr_t restingShape = 0;
    std::uintptr_t scanShape = 0;
    silence::floorScan scan;
    // Per ring, in numRings order: the positions still to be zeroed as the
    // resting writes reach them (silence::writeZeros).
    int restingStale[numRings] = {};

private:
    // Samples per sub-block of the fast process; bounds only the work area, not
    // the sound (no feedback path is cut by it).
    static constexpr int subBlockLength = 64;

    // Where the interpolating read of a modulated all-pass lands for one
    // modulation value: integer offset back from its read index, and the
    // weight 1 - frac of the newer sample.
    struct ReadPoint
    {
        int offset;
        float a;
    };

    // The same arithmetic as modallpass_f's interpolated read.
    static ReadPoint readPoint (float depthSamples, float mod) noexcept
    {
        const auto p = static_cast<float> (static_cast<double> (depthSamples) * (static_cast<double> (mod) + 1.0));
        const float fl = std::floor (p);
        const float frac = p - fl;
        return { static_cast<int> (fl), static_cast<float> (1.0 - static_cast<double> (frac)) };
    }

    // Per-sample values of one sub-block, kept here rather than on the audio
    // thread's stack.
    struct SubBlock
    {
        float mod[subBlockLength];
        float jitter[subBlockLength];
        float negatedJitter[subBlockLength];
        ReadPoint readPlus[subBlockLength];
        ReadPoint readMinus[subBlockLength];
        ReadPoint ownReadPoints[2 * numInputAllpasses][subBlockLength];
        // Index k is the input of the k-th input all-pass, the last one the chain's output.
        float diffusedL[numInputAllpasses + 1][subBlockLength];
        float diffusedR[numInputAllpasses + 1][subBlockLength];
    };

    struct WavefrontStage;

    void designLoopAllpasses();
    // As tankreverb_f::fitLines, for the input and cross all-passes.
    void fitDiffusers (float c, float d, bool reserveOnly);
    // tankreverb_f::prepareReads for this network: the input all-passes, the
    // nested-line taps of the output sums, and the next noise table.
    void prepareLateReads (int count) noexcept;
    void applyCrossDiffusion();
    void processSubBlock (const float* inL, const float* inR, float* outL, float* outR, int count);
    void fillModulation (int count);
    void diffuseInput (int count);
    static void diffuseTwoStages (WavefrontStage* stages, int count) noexcept;
    void noteQuiet (const float* inL, const float* inR, const float* outL, const float* outR, int count);
    void rest (float* outL, float* outR, int count);
    void advancePositions (int count) noexcept;
    void beginRest() noexcept;
    // The states outside the lines.
    bool statesBelowFloor() const noexcept;
    void clearStates() noexcept;
    silence::ring ringAt (int k) const noexcept;
    std::uintptr_t lineShape() const noexcept;
    // The lines other than the fixed ones, as (buffer, size).
    template <typename Visit>
    void forEachLine (Visit&& visit) const;
    std::array<fifodelay_f*, numFixedLines> fixedLines() noexcept
    {
        return { &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR, &lineL1, &lineL2, &lineL3, &lineL4, &lineR1, &lineR2, &lineR3, &lineR4 };
    }
    std::array<const fifodelay_f*, numFixedLines> fixedLines() const noexcept
    {
        return { &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR, &lineL1, &lineL2, &lineL3, &lineL4, &lineR1, &lineR2, &lineR3, &lineR4 };
    }

    SubBlock subBlock;
};
}
