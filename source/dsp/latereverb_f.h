#pragma once

#include "allpassdelay_f.h"
#include "biquadfilter_f.h"
#include "fractalnoise_f.h"
#include "modallpass_f.h"
#include "silence_f.h"
#include "spankernels_f.h"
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
    // The span kernels this instance runs, picked when it is prepared.
    const spankernels_f* kernels = &activeSpanKernels();

    // Samples in a row of exact +0 input and output below the floor
    // (silence::quietFloor); from quietCheckInterval of them on, the state is
    // scanned a little per sample (silence::quietWatch). Once every value lies
    // below the floor the state counts as +0 and the network rests: only what
    // moves without signal moves.
    // The fixed lines, the cross all-passes (left, right), then the lines of
    // forEachLine.
    static constexpr int numRings = numFixedLines + 2 * numCrossAllpasses + 4 + 2 * numInputAllpasses + 2 * 2 + 2 * 3 + 2;
    bool resting = false;
    int restsBegun = 0;
    std::uintptr_t restingShape = 0;
    silence::quietWatch watch;
    // Per ring, in numRings order: the positions still to be zeroed as the
    // resting writes reach them (silence::writeZeros).
    int restingStale[numRings] = {};

private:
    // Samples per sub-block of the fast process: the work area's length. The
    // tank runs stage by stage over at most tankRunLimit() of them (tapPlan).
    static constexpr int subBlockLength = 64;
    // The rows of an interpolator group's window: the run and the sweep
    // within it (interpolateAhead).
    static constexpr int windowRows = 160;

    using ReadPoint = modallpass_f::ReadPoint;

    static constexpr int numTankAllpasses = 4;
    // The interpolator lanes: the input all-passes, then the tank's.
    static constexpr int tankLane = 2 * numInputAllpasses;
    static constexpr int interpolatorLanes = tankLane + numTankAllpasses;

    // The taps the output sums read, one row each (lateTapReads), on this
    // many lines.
    static constexpr int numTapReads = 31;
    static constexpr int numTapLines = 16;

    // What the lengths give the taps, worked out once per rebuild: each
    // row's age, and for a nested line's row the age counted from the write
    // index; the ages per line; and the longest run of the tank.
    struct TapSource
    {
        const float* const* nestedLine;
        const int* nestedSize;
        const int* nestedIndex;
        int lead;
        const fifodelay_f* fixed;
        const float* written;
    };

    struct TapPlan
    {
        TapSource source[numTapReads];
        int age[numTapReads];
        int writeAge[numTapReads];
        int lineAges[numTapLines][numTapReads];
        int lineCount[numTapLines];
        int runLimit = 1;
    };

    // One half's signals over a run; what lines 2, 3 and 4 are written with is
    // kept for the taps.
    struct HalfSpans
    {
        float x[subBlockLength];
        float y[subBlockLength];
        float into2[subBlockLength];
        float into3[subBlockLength];
        float into4[subBlockLength];
    };

    // Per-sample values of one sub-block, kept here rather than on the audio
    // thread's stack.
    struct SubBlock
    {
        float mod[subBlockLength];
        float jitter[subBlockLength];
        float negatedJitter[subBlockLength];
        // The combs' feedback gains (the right comb takes the negated one).
        float combFeedback[subBlockLength];
        float negatedCombFeedback[subBlockLength];
        // The input and tank all-passes' read points for +m and -m, and
        // the range of each one's offsets over the sub-block.
        spankernels_f::offsetRange plusRange, minusRange, tankPlusRange, tankMinusRange;
        ReadPoint readPlus[subBlockLength];
        ReadPoint readMinus[subBlockLength];
        ReadPoint ownReadPoints[2 * numInputAllpasses][subBlockLength];
        // Index k is the input of the k-th input all-pass, the last one the chain's output.
        float diffusedL[numInputAllpasses + 1][subBlockLength];
        float diffusedR[numInputAllpasses + 1][subBlockLength];
        // The tank all-passes' read points for +m and -m, and for one whose
        // excursion differs from the first one's.
        ReadPoint tankReadPlus[subBlockLength];
        ReadPoint tankReadMinus[subBlockLength];
        ReadPoint tankReadOwn[numTankAllpasses][subBlockLength];
        // Per tank all-pass (L1, L2, R1, R2): its read points, and whether
        // its interpolator ran ahead in lane tankLane + k of `interpolated`.
        const ReadPoint* tankRead[numTankAllpasses];
        bool tankInterpolated;
        // The cross chains' signals, ping-ponged between the two rows.
        float crossL[2][subBlockLength];
        float crossR[2][subBlockLength];
        // What each half is fed from the input side, and from the other half.
        float feedL[subBlockLength];
        float feedR[subBlockLength];
        float feedbackL[subBlockLength];
        float feedbackR[subBlockLength];
        HalfSpans halfL;
        HalfSpans halfR;
        float tapped[numTapReads][subBlockLength];
        float tapL[subBlockLength];
        float tapR[subBlockLength];
        // Per interpolator lane (left input all-pass k at 2k, right k at 2k +
        // 1, then the tank's), its outputs over the run.
        float interpolated[interpolatorLanes][subBlockLength];
        // The interpolator groups run together: each one's window, the
        // kernel's scratch, the read points of a group whose sweep is too
        // wide for a window; a lane's reads copied where they wrap round its
        // line; what pads a group and where its outputs go.
        spankernels_f::interpolatorGroup groups[spankernels_f::maxInterpolatorGroups];
        alignas (32) float groupWindows[spankernels_f::maxInterpolatorGroups][windowRows * spankernels_f::groupLanes];
        alignas (32) float groupRows[spankernels_f::maxInterpolatorGroups * subBlockLength * spankernels_f::groupLanes];
        ReadPoint groupReads[spankernels_f::maxInterpolatorGroups][subBlockLength];
        float laneSpans[spankernels_f::groupLanes][windowRows];
        float silentLane[windowRows];
        float unusedLane[subBlockLength];
    };

    struct WavefrontStage;
    struct TankHalf;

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
    void interpolateAhead (const WavefrontStage* stages, const int* ahead, int numAhead, float* state, int count) noexcept;
    void gatherChunk (const WavefrontStage* stages, const int* chunk, int lanes, int group, int count) noexcept;
    void diffuseByStage (WavefrontStage* stages, const float* state, int count) noexcept;
    void crossDiffuse (int count);
    int tankRunLimit() const noexcept;
    void planTaps() noexcept;
    void runHalf (const TankHalf& h, const float* feedback, const float* feed, HalfSpans& s, int count);
    void decayingAllpass (modallpass_f& a, int lane, const float* in, float* out, bool plus, int count);
    struct NestedTapLine;
    NestedTapLine nestedTapLine (int row) const noexcept;
    TapSource tapSource (int row) const noexcept;
    int tapAge (int row) const noexcept;
    void gatherTaps (int count, bool beforeRun);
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

    SubBlock subBlock {};
    TapPlan tapPlan {};
};
}
