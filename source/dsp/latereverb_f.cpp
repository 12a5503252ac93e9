#include "latereverb_f.h"

#include "Utilities.h"
#include "silence_f.h"

#include <initializer_list>
#include <iterator>

namespace velmora::dsp
{
namespace
{
    // Nominal lengths at 34125 Hz and size factor 1.
    constexpr int inputLengthsL[latereverb_f::numInputAllpasses] = { 617, 535, 434, 347, 218, 162, 144, 122, 109, 74 };
    constexpr int inputLengthsR[latereverb_f::numInputAllpasses] = { 603, 547, 416, 364, 236, 162, 140, 131, 111, 79 };
    constexpr int inputExcursion = 10;
    constexpr int crossLengthsL[latereverb_f::numCrossAllpasses] = { 430, 341, 264, 174 };
    constexpr int crossLengthsR[latereverb_f::numCrossAllpasses] = { 447, 324, 247, 191 };
    // Index 2 is not read by the output sums.
    constexpr int extraTapLengths[latereverb_f::numExtraTaps] = { 110, 790, 2, 189, 121, 10, 480, 359, 103, 30, 26, 10, 780, 109, 1200, 1310, 780, 10, 310, 800 };

    // The lines the output sums tap. The nested ones: inner and outer line of
    // a two-stage all-pass, innermost (counted back from its modulated read
    // index, not its write index), middle and outer line of a three-stage one.
    enum class TapLine
    {
        L2,
        L3,
        L4,
        R2,
        R3,
        R4,
        inner2L,
        outer2L,
        inner2R,
        outer2R,
        innermost3L,
        middle3L,
        outer3L,
        innermost3R,
        middle3R,
        outer3R
    };

    // One tap: its line, and its age as index into outputTaps or extraTaps.
    struct TapRead
    {
        TapLine line;
        bool extra;
        int index;
    };

    // Every tap the output sums read, in the order the sums take them
    // (spankernels_f::lateTapSums); the preparation ahead of each run zeroes
    // what these reach, so the two cannot differ.
    constexpr TapRead lateTapReads[] = {
        // sumL1
        { TapLine::L3, false, 7 },
        { TapLine::R3, false, 9 },
        { TapLine::L3, false, 0 },
        { TapLine::R2, true, 0 },
        { TapLine::R3, false, 1 },
        // sumL2
        { TapLine::L4, false, 10 },
        { TapLine::inner2L, true, 4 },
        { TapLine::outer2L, true, 6 },
        { TapLine::outer2R, true, 8 },
        { TapLine::innermost3L, true, 10 },
        { TapLine::middle3L, true, 12 },
        { TapLine::outer3L, true, 14 },
        { TapLine::middle3R, true, 18 },
        // the left sum's single taps
        { TapLine::L2, false, 8 },
        { TapLine::L4, true, 16 },
        // sumR1
        { TapLine::R3, false, 1 },
        { TapLine::L3, false, 3 },
        { TapLine::R3, false, 5 },
        { TapLine::L4, false, 6 },
        { TapLine::L2, true, 1 },
        { TapLine::L3, true, 3 },
        // sumR2
        { TapLine::R4, false, 4 },
        { TapLine::inner2R, true, 5 },
        { TapLine::outer2R, true, 7 },
        { TapLine::outer2L, true, 9 },
        { TapLine::innermost3R, true, 11 },
        { TapLine::middle3R, true, 13 },
        { TapLine::outer3R, true, 15 },
        { TapLine::middle3L, true, 19 },
        // the right sum's single taps
        { TapLine::R2, false, 2 },
        { TapLine::R4, true, 17 },
    };

    // A tap of age t counted back from an index `lead` samples ahead of the
    // write index reads the sample written this many samples before, in [1, size].
    int writeRelativeAge (int size, int lead, int t) noexcept
    {
        if (size < 1)
            return 1; // no line yet
        int a = (t - lead) % size;
        if (a <= 0)
            a += size;
        return a;
    }
} // namespace

// One input all-pass as the wavefront runs it: its state in locals, its input
// and output one sub-block each, its read points and jitter precomputed.
// run (i) is modallpass_f::process for sample i, gain set as the chain sets it.
struct latereverb_f::WavefrontStage
{
    float* buffer;
    const float* in;
    float* out;
    const ReadPoint* read;
    const float* jitter;
    float gainBase;
    float interp;
    float depthSamples;
    int size;
    int readPos;
    int writePos;
    int depth;
    // The least and greatest offset of `read` over the run, as the read
    // points' kernel found them: once per array, not once per stage.
    int readLo;
    int readHi;

    // jitter is +j or -j per sample: gainBase + (-j) is gainBase - j exactly.
    static WavefrontStage from (const modallpass_f& a, const float* in, float* out, const ReadPoint* read, const float* jitter) noexcept
    {
        return { a.buffer, in, out, read, jitter, a.gainBase, a.interp, a.depthSamples, a.size, a.readPos, a.writePos, a.depth, 0, 0 };
    }

    // Whether every read of the run lands on a sample written before the run:
    // the read index leads the write index by 2 depth, so an offset in
    // [2 depth - size + count, 2 depth - 1] reads at least count samples back,
    // its older neighbour one more (and one below 0 takes the per-sample path,
    // which reads as it always has).
    bool readsOnlyOlderSamples (int count) const noexcept
    {
        return readHi <= 2 * depth - 1 && readLo >= 0 && readLo >= 2 * depth - size + count;
    }

    void run (int i) noexcept
    {
        const float y = modallpass_f::interpolate (buffer, size, readPos, read[i], interp);
        interp = y;
        if (++readPos >= size)
            readPos = 0;

        const float gain = gainBase + jitter[i];
        const float w = modallpass_f::stored (y, in[i], gain);
        buffer[writePos] = w;
        out[i] = modallpass_f::output (y, w, gain);
        if (++writePos >= size)
            writePos = 0;
    }

    void storeInto (modallpass_f& a, int count) const noexcept
    {
        a.interp = interp;
        a.readPos = readPos;
        a.writePos = writePos;
        if (count > 0)
            a.gain = gainBase + jitter[count - 1];
    }
};

latereverb_f::latereverb_f()
{
    loopAllpassL.clear();
    loopAllpassR.clear();
    setInputDiffusion (inputDiffusion);
    applyCrossDiffusion();
    designLoopAllpasses();
    setNoiseToCoefficient (noiseToCoefficient);
}

latereverb_f::~latereverb_f()
{
    for (auto& a : inputAllpassL)
        a.release();
    for (auto& a : inputAllpassR)
        a.release();
    for (auto& a : crossAllpassL)
        a.release();
    for (auto& a : crossAllpassR)
        a.release();
}

void latereverb_f::rebuildForRate()
{
    tankreverb_f::rebuildForRate();

    const float c = getScaledRate() / referenceRate;
    const float d = getWorkingRate() / referenceRate;

    fitDiffusers (c, d, false);

    for (int k = 0; k < numExtraTaps; ++k)
        extraTaps[k] = scaledLength (extraTapLengths[k], c);

    setInputDiffusion (inputDiffusion);
    applyCrossDiffusion();
    designLoopAllpasses();
    // Every length and tap is set: the tap plan follows from them.
    planTaps();
}

void latereverb_f::reserveForRate()
{
    kernels = &activeSpanKernels();
    tankreverb_f::reserveForRate();
    const float c = capacitySizeFactor * getSampleRate() / referenceRate;
    const float d = getWorkingRate() / referenceRate;
    fitDiffusers (c, d, true);
}

// The input all-passes before the cross all-passes, as the rebuild has always
// sized them.
void latereverb_f::fitDiffusers (float c, float d, bool reserveOnly)
{
    const int excursion = scaledLengthPrime (inputExcursion, d);
    for (int i = 0; i < numInputAllpasses; ++i)
    {
        fitLine (inputAllpassL[i], reserveOnly, scaledLengthPrime (inputLengthsL[i], c), excursion);
        fitLine (inputAllpassR[i], reserveOnly, scaledLengthPrime (inputLengthsR[i], c), excursion);
    }

    for (int j = 0; j < numCrossAllpasses; ++j)
    {
        fitLine (crossAllpassL[j], reserveOnly, scaledLengthPrime (crossLengthsL[j], c));
        fitLine (crossAllpassR[j], reserveOnly, scaledLengthPrime (crossLengthsR[j], c));
    }
}

void latereverb_f::clear()
{
    tankreverb_f::clear();

    loopAllpassL.clear();
    loopAllpassR.clear();
    noise.clear(); // the next sample draws a fresh table
    for (auto& a : inputAllpassL)
        a.clear();
    for (auto& a : inputAllpassR)
        a.clear();
    for (auto& a : crossAllpassL)
        a.clear();
    for (auto& a : crossAllpassR)
        a.clear();
}

// The schedule per sub-block (processSubBlock): modulation first (it does not
// depend on the signal), then every stage over the whole run. The modulated
// all-passes' interpolators depend only on their own lines as long as no read
// of the run lands on a sample the run writes: then all of them run ahead, side
// by side (interpolateAhead); otherwise the input all-passes run as a
// wavefront, stage k at sample i while stage k + 1 is at sample i - 1, and the
// tank's sample by sample. Once every state is exact +0, +0 input keeps it
// there: the idle path then only moves what moves without signal, until a
// sample wakes it.
void latereverb_f::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    if (getReverbType() == plainTankType)
    {
        resting = false;
        watch.interrupt();
        tankreverb_f::process (inL, inR, outL, outR, count);
        return;
    }

    // Before any path below runs the samples, resting ones included: the lazy
    // restarts count them.
    prepareLateReads (count);

    const int runLimit = tapPlan.runLimit;
    int start = 0;
    while (start < count)
    {
        // A resize ends the rest: the resting writes follow the lines as they were.
        if (resting && lineShape() != restingShape)
            resting = false;

        if (resting)
        {
            const int quiet = silence::leadingBelow (inL + start, inR + start, count - start, silence::quietFloor);
            rest (outL + start, outR + start, quiet);
            start += quiet;
            if (start < count)
                resting = false;
            continue;
        }

        const int n = count - start < runLimit ? count - start : runLimit;
        processSubBlock (inL + start, inR + start, outL + start, outR + start, n);
        noteQuiet (inL + start, inR + start, outL + start, outR + start, n);
        start += n;
    }
}

void latereverb_f::noteQuiet (const float* inL, const float* inR, const float* outL, const float* outR, int count)
{
    using namespace silence;
    // The input as good as silent: the early reflections feeding it may play
    // on at the floor until this network rests.
    const bool quiet = allBelow (inL, count, quietFloor) && allBelow (inR, count, quietFloor) && allBelow (outL, count, quietFloor)
                       && allBelow (outR, count, quietFloor);
    if (watch.note (
            quiet,
            [this]
            { return lineShape(); },
            [this] (int k)
            { return ringAt (k); },
            numRings,
            count)
        && statesBelowFloor())
        beginRest();
}

// What is left below the floor is dropped: the states now, the lines as the
// resting writes go round them.
void latereverb_f::beginRest() noexcept
{
    clearStates();
    resting = true;
    ++restsBegun;
    restingShape = lineShape();
    for (int k = 0; k < numRings; ++k)
        restingStale[k] = ringAt (k).length;
}

// What a sample of +0 input changes in a resting network: noise, LFOs and
// smoothers, and the positions. The input all-passes' gains and the comb
// feedback are set again before every use; the plain tank takes the tank
// all-passes' gains as the last sample left them.
void latereverb_f::rest (float* outL, float* outR, int count)
{
    if (count <= 0)
        return;

    float j = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float n = noise.next();
        const float s = (clampUnit (modLfo.next()) + n * noiseToModulation) * modulationDepth;
        modSmoother.process (s);
        j = n * noiseToCoefficient;
        combGain (combLfo, combSmoother);
    }
    tankAllpassL1.gain = tankAllpassL1.gainBase + j;
    tankAllpassL2.gain = tankAllpassL2.gainBase - j;
    tankAllpassR1.gain = tankAllpassR1.gainBase - j;
    tankAllpassR2.gain = tankAllpassR2.gainBase + j;

    advancePositions (count);

    // finishSample with every wet and dry term +0.
    const float out = flushNonNormal (0.0f * wetSame + 0.0f * wetCross + 0.0f * dry);
    for (int i = 0; i < count; ++i)
    {
        outL[i] = out;
        outR[i] = out;
    }
}

void latereverb_f::advancePositions (int count) noexcept
{
    using silence::advance;
    using silence::forward;
    using silence::writeZeros;
    int* stale = restingStale;
    for (fifodelay_f* line : fixedLines())
        advance (*line, count, *stale++);
    for (int k = 0; k < numCrossAllpasses; ++k)
    {
        advance (crossAllpassL[k], count, *stale++);
        advance (crossAllpassR[k], count, *stale++);
    }

    // Then in forEachLine order.
    auto advanceAllpass = [count, &stale] (modallpass_f& a)
    {
        writeZeros (a.buffer, a.size, a.writePos, count, *stale++);
        a.readPos = forward (a.readPos, count, a.size);
        a.writePos = forward (a.writePos, count, a.size);
    };
    for (modallpass_f* a : { &tankAllpassL1, &tankAllpassL2, &tankAllpassR1, &tankAllpassR2 })
        advanceAllpass (*a);
    for (int k = 0; k < numInputAllpasses; ++k)
    {
        advanceAllpass (inputAllpassL[k]);
        advanceAllpass (inputAllpassR[k]);
    }
    for (nestedallpass2_f* a : { &nested2L, &nested2R })
    {
        writeZeros (a->line1, a->size1, a->pos1, count, *stale++);
        a->pos1 = forward (a->pos1, count, a->size1);
        writeZeros (a->line2, a->size2, a->pos2, count, *stale++);
        a->pos2 = forward (a->pos2, count, a->size2);
    }
    for (nestedallpass3_f* a : { &nested3L, &nested3R })
    {
        writeZeros (a->line1, a->size1, a->writePos1, count, *stale++);
        a->readPos1 = forward (a->readPos1, count, a->size1);
        a->writePos1 = forward (a->writePos1, count, a->size1);
        writeZeros (a->line2, a->size2, a->pos2, count, *stale++);
        a->pos2 = forward (a->pos2, count, a->size2);
        writeZeros (a->line3, a->size3, a->pos3, count, *stale++);
        a->pos3 = forward (a->pos3, count, a->size3);
    }
    for (dampedcomb_f* c : { &combL, &combR })
    {
        writeZeros (c->buffer, c->size, c->pos, count, *stale++);
        c->pos = forward (c->pos, count, c->size);
    }
}

// Every state outside the lines, and a DC blocker that cannot grow.
bool latereverb_f::statesBelowFloor() const noexcept
{
    using silence::below;
    using silence::belowFloor;
    using silence::quietFloor;
    for (const onepole_f* f : { &inputLowpassL, &inputLowpassR, &loopLowpassL, &loopLowpassR })
        if (! belowFloor (*f))
            return false;
    for (const biquadfilter_f* f : { &lowBoostL, &lowBoostR, &outputFilterL, &outputFilterR, &loopAllpassL, &loopAllpassR })
        if (! belowFloor (*f))
            return false;
    for (const modallpass_f* a : { &tankAllpassL1, &tankAllpassL2, &tankAllpassR1, &tankAllpassR2 })
        if (! below (a->interp, quietFloor))
            return false;
    for (int k = 0; k < numInputAllpasses; ++k)
        if (! below (inputAllpassL[k].interp, quietFloor) || ! below (inputAllpassR[k].interp, quietFloor))
            return false;
    for (const dcblocker_f* d : { &dcCutL, &dcCutR })
        if (! below (d->x1, quietFloor) || ! below (d->y1, quietFloor) || ! (std::abs (d->gain) <= 1.0f))
            return false;
    return true;
}

void latereverb_f::clearStates() noexcept
{
    for (onepole_f* f : { &inputLowpassL, &inputLowpassR, &loopLowpassL, &loopLowpassR })
        f->clear();
    for (biquadfilter_f* f : { &lowBoostL, &lowBoostR, &outputFilterL, &outputFilterR, &loopAllpassL, &loopAllpassR })
        f->clear();
    for (modallpass_f* a : { &tankAllpassL1, &tankAllpassL2, &tankAllpassR1, &tankAllpassR2 })
        a->interp = 0.0f;
    for (int k = 0; k < numInputAllpasses; ++k)
        inputAllpassL[k].interp = inputAllpassR[k].interp = 0.0f;
    for (dcblocker_f* d : { &dcCutL, &dcCutR })
        d->x1 = d->y1 = 0.0f;
}

silence::ring latereverb_f::ringAt (int k) const noexcept
{
    if (k < numFixedLines)
        return silence::lineOf (*fixedLines()[(size_t) k]);
    k -= numFixedLines;
    if (k < 2 * numCrossAllpasses)
        return silence::lineOf (k % 2 == 0 ? crossAllpassL[k / 2] : crossAllpassR[k / 2]);
    k -= 2 * numCrossAllpasses;
    silence::ring r;
    int i = 0;
    forEachLine ([&r, &i, k] (const float* buffer, int size)
                 {
                     if (i++ == k)
                         r = silence::whole (buffer, size); });
    return r;
}

// Changes whenever a line is reallocated or resized.
std::uintptr_t latereverb_f::lineShape() const noexcept
{
    std::uintptr_t shape = 0;
    auto add = [&shape] (const float* buffer, int size)
    { shape = shape * 31u + reinterpret_cast<std::uintptr_t> (buffer) + static_cast<std::uintptr_t> (size); };
    for (const fifodelay_f* line : fixedLines())
        add (line->buffer, line->size);
    forEachLine (add);
    for (int k = 0; k < numCrossAllpasses; ++k)
    {
        add (crossAllpassL[k].buffer, crossAllpassL[k].size);
        add (crossAllpassR[k].buffer, crossAllpassR[k].size);
    }
    return shape;
}

template <typename Visit>
void latereverb_f::forEachLine (Visit&& visit) const
{
    for (const modallpass_f* a : { &tankAllpassL1, &tankAllpassL2, &tankAllpassR1, &tankAllpassR2 })
        visit (a->buffer, a->size);
    for (int k = 0; k < numInputAllpasses; ++k)
    {
        visit (inputAllpassL[k].buffer, inputAllpassL[k].size);
        visit (inputAllpassR[k].buffer, inputAllpassR[k].size);
    }
    for (const nestedallpass2_f* a : { &nested2L, &nested2R })
    {
        visit (a->line1, a->size1);
        visit (a->line2, a->size2);
    }
    for (const nestedallpass3_f* a : { &nested3L, &nested3R })
    {
        visit (a->line1, a->size1);
        visit (a->line2, a->size2);
        visit (a->line3, a->size3);
    }
    visit (combL.buffer, combL.size);
    visit (combR.buffer, combR.size);
}

// One half of the tank and the signs of its modulation: the left half's first
// all-pass and its nested one take +m (and +j), the right half's -m (and -j);
// the second all-pass of each takes the other sign.
struct latereverb_f::TankHalf
{
    biquadfilter_f& loopAllpass;
    biquadfilter_f& lowBoost;
    onepole_f& loopLowpass;
    modallpass_f& first;
    fifodelay_f& line1;
    modallpass_f& second;
    fifodelay_f& line2;
    nestedallpass2_f& nested2;
    fifodelay_f& line3;
    nestedallpass3_f& nested3;
    bool plus;
    int firstLane; // of `first`, among the tank all-passes; `second` follows it
};

// One sub-block: modulation, then the input diffusion, the cross chains, the
// two tank halves and the output taps, each stage over the whole run. The halves meet only through lineL4 and lineR4: the right half
// runs first, reading lineL4 no later than the left half's writes of the run
// (the run is at most lineL4 long, tankRunLimit), then the left half reads
// lineR4 from its ring and from what the right half wrote into it in this run.
void latereverb_f::processSubBlock (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    SubBlock& b = subBlock;
    fillModulation (count);

    for (int i = 0; i < count; ++i)
    {
        // Flushed before the DC blockers: a NaN or infinity stored in a blocker
        // would silence that side of the tail for good. The dry path takes the
        // inputs as they are; the output flush removes a bad value there.
        b.diffusedL[0][i] = dcCutL.process (flushNonNormal (inL[i]));
        b.diffusedR[0][i] = dcCutR.process (flushNonNormal (inR[i]));
    }

    diffuseInput (count);
    crossDiffuse (count);

    const TankHalf right { loopAllpassR, lowBoostR, loopLowpassR, tankAllpassR1, lineR1, tankAllpassR2, lineR2, nested2R, lineR3, nested3R, false, 2 };
    const TankHalf left { loopAllpassL, lowBoostL, loopLowpassL, tankAllpassL1, lineL1, tankAllpassL2, lineL2, nested2L, lineL3, nested3L, true, 0 };
    gatherTaps (count, true);
    lineL4.gather (b.halfL.into4, lineL4.size, b.feedbackR, count);
    runHalf (right, b.feedbackR, b.feedR, b.halfR, count);
    lineR4.gather (b.halfR.into4, lineR4.size, b.feedbackL, count);
    runHalf (left, b.feedbackL, b.feedL, b.halfL, count);

    gatherTaps (count, false);
    lineL2.writeSpan (b.halfL.into2, count);
    lineL3.writeSpan (b.halfL.into3, count);
    lineL4.writeSpan (b.halfL.into4, count);
    lineR2.writeSpan (b.halfR.into2, count);
    lineR3.writeSpan (b.halfR.into3, count);
    lineR4.writeSpan (b.halfR.into4, count);

    const float* rows[numTapReads];
    for (int k = 0; k < numTapReads; ++k)
        rows[k] = b.tapped[k];
    kernels->lateTapSums (rows, b.tapL, b.tapR, count);

    finishSpan (*kernels, b.combFeedback, b.negatedCombFeedback, b.tapL, b.tapR, inL, inR, outL, outR, count);
}

// The cross chains stage by stage, then each side's input low-pass, fed with
// the other side's chain.
void latereverb_f::crossDiffuse (int count)
{
    SubBlock& b = subBlock;
    const float* tL = b.diffusedL[numInputAllpasses];
    const float* tR = b.diffusedR[numInputAllpasses];
    const float* cL = tL;
    const float* cR = tR;
    for (int k = 0; k < numCrossAllpasses; ++k)
    {
        crossAllpassL[k].processSpan (*kernels, cL, b.crossL[k % 2], count);
        crossAllpassR[k].processSpan (*kernels, cR, b.crossR[k % 2], count);
        cL = b.crossL[k % 2];
        cR = b.crossR[k % 2];
    }
    // One loop, so that the two low-passes' recurrences overlap.
    for (int i = 0; i < count; ++i)
    {
        b.feedL[i] = inputLowpassL.process (tL[i] + crossFeed * cR[i]);
        b.feedR[i] = inputLowpassR.process (tR[i] + crossFeed * cL[i]);
    }
}

// feedback is the other half's end, feed the input side's share.
void latereverb_f::runHalf (const TankHalf& h, const float* feedback, const float* feed, HalfSpans& s, int count)
{
    const float* mod = subBlock.mod;
    // Copies, so that the filters' states stay in registers: a store to s.x
    // could otherwise alias them, and each sample would wait on memory.
    biquadfilter_f loopAllpass = h.loopAllpass;
    biquadfilter_f lowBoost = h.lowBoost;
    onepole_f loopLowpass = h.loopLowpass;
    for (int i = 0; i < count; ++i)
    {
        const float fb = feedback[i];
        const float u = (lowBoost.process (loopAllpass.process (fb)) * lowBoostShare + fb) * loopGain + feed[i];
        s.x[i] = loopLowpass.process (u);
    }
    h.loopAllpass = loopAllpass;
    h.lowBoost = lowBoost;
    h.loopLowpass = loopLowpass;
    decayingAllpass (h.first, h.firstLane, s.x, s.y, h.plus, count);
    h.line1.gather (s.y, h.line1.size, s.x, count);
    h.line1.writeSpan (s.y, count);
    decayingAllpass (h.second, h.firstLane + 1, s.x, s.into2, ! h.plus, count);
    h.line2.gather (s.into2, h.line2.size, s.x, count);
    h.nested2.processSpan (*kernels, s.x, s.into3, count);
    h.line3.gather (s.into3, h.line3.size, s.x, count);
    h.nested3.processSpan (*kernels, s.x, mod, ! h.plus, s.into4, count);
}

// modallpass_f::processDecaying over the run, with the gain the sub-block's
// jitter gives each sample (+j for plus, -j otherwise) and modulation +m or -m.
void latereverb_f::decayingAllpass (modallpass_f& a, int lane, const float* in, float* out, bool plus, int count)
{
    SubBlock& b = subBlock;
    const float* jitter = plus ? b.jitter : b.negatedJitter;
    if (b.tankInterpolated)
    {
        // Stored straight into the line, in the parts either side of its end.
        const float* const y = b.interpolated[tankLane + lane];
        const int first = count < a.size - a.writePos ? count : a.size - a.writePos;
        kernels->decayingAfterRead (y, in, a.gainBase, jitter, a.decay, a.buffer + a.writePos, out, first);
        if (first < count)
            kernels->decayingAfterRead (y + first, in + first, a.gainBase, jitter + first, a.decay, a.buffer, out + first, count - first);
        // The run is shorter than the line (readsOnlyOlderSamples).
        a.writePos = a.writePos + count < a.size ? a.writePos + count : a.writePos + count - a.size;
        a.readPos = a.readPos + count < a.size ? a.readPos + count : a.readPos + count - a.size;
        a.interp = b.interpolated[tankLane + lane][count - 1];
        a.gain = a.gainBase + jitter[count - 1];
        return;
    }

    const ReadPoint* read = b.tankRead[lane];
    float* const buffer = a.buffer;
    const int size = a.size;
    const float base = a.gainBase;
    const float decay = a.decay;
    float interp = a.interp;
    int readPos = a.readPos;
    int writePos = a.writePos;
    for (int i = 0; i < count; ++i)
    {
        const float y = modallpass_f::interpolate (buffer, size, readPos, read[i], interp);
        interp = y;
        if (++readPos >= size)
            readPos = 0;
        const float g = base + jitter[i];
        const float w = modallpass_f::stored (y, in[i], g);
        buffer[writePos] = w;
        out[i] = modallpass_f::decayingOutput (y, w, g, decay);
        if (++writePos >= size)
            writePos = 0;
    }
    a.interp = interp;
    a.readPos = readPos;
    a.writePos = writePos;
    if (count > 0)
        a.gain = base + jitter[count - 1];
}

// A nested line as the taps see it: its memory, its length, the index its
// taps count back from, and how far that index leads its write index.
struct latereverb_f::NestedTapLine
{
    const float* line;
    int size;
    int index;
    int lead;
};

latereverb_f::NestedTapLine latereverb_f::nestedTapLine (int row) const noexcept
{
    switch (lateTapReads[row].line)
    {
        case TapLine::inner2L:
            return { nested2L.line1, nested2L.size1, nested2L.pos1, 0 };
        case TapLine::outer2L:
            return { nested2L.line2, nested2L.size2, nested2L.pos2, 0 };
        case TapLine::inner2R:
            return { nested2R.line1, nested2R.size1, nested2R.pos1, 0 };
        case TapLine::outer2R:
            return { nested2R.line2, nested2R.size2, nested2R.pos2, 0 };
        case TapLine::innermost3L:
            return { nested3L.line1, nested3L.size1, nested3L.readPos1, 2 * nested3L.depth };
        case TapLine::middle3L:
            return { nested3L.line2, nested3L.size2, nested3L.pos2, 0 };
        case TapLine::outer3L:
            return { nested3L.line3, nested3L.size3, nested3L.pos3, 0 };
        case TapLine::innermost3R:
            return { nested3R.line1, nested3R.size1, nested3R.readPos1, 2 * nested3R.depth };
        case TapLine::middle3R:
            return { nested3R.line2, nested3R.size2, nested3R.pos2, 0 };
        case TapLine::outer3R:
            return { nested3R.line3, nested3R.size3, nested3R.pos3, 0 };
        default:
            return { nullptr, 0, 0, 0 };
    }
}

int latereverb_f::tapAge (int row) const noexcept
{
    const TapRead& r = lateTapReads[row];
    return r.extra ? extraTaps[r.index] : outputTaps[r.index];
}

// The rows of lateTapReads for each sample of the run. A nested line's tap of
// age a (counted from its write index) is gathered before the run when the
// run writes none of what it reads (a > count), else after it; the fixed
// lines' taps after the halves, from their rings and the run's writes still
// to be stored.
void latereverb_f::gatherTaps (int count, bool beforeRun)
{
    static_assert (static_cast<int> (std::size (lateTapReads)) == numTapReads);
    SubBlock& b = subBlock;
    for (int k = 0; k < numTapReads; ++k)
    {
        float* out = b.tapped[k];
        const TapSource& from = tapPlan.source[k];
        if (from.nestedLine != nullptr)
        {
            const int a = tapPlan.writeAge[k];
            if ((a > count) != beforeRun)
                continue;
            // Sample j reads what was written a - 1 - j samples before the run.
            const int size = *from.nestedSize;
            const int writeIndex = *from.nestedIndex - from.lead - (beforeRun ? 0 : count);
            // Below size, and at most a few lengths below 0 (the lead, the
            // run and the age are each within about a line): additions
            // rather than a division per row and run.
            int start = writeIndex + 1 - a;
            while (start < 0)
                start += size;
            readLine (*from.nestedLine, size, start, out, count);
            continue;
        }
        if (! beforeRun)
            from.fixed->gather (from.written, tapPlan.age[k] - 1, out, count);
    }
}

// Where row k's tap reads, as planTaps keeps it: the nested line's fields
// (their values change from run to run), or the fixed line and what the
// run writes into it.
latereverb_f::TapSource latereverb_f::tapSource (int row) const noexcept
{
    const SubBlock& b = subBlock;
    switch (lateTapReads[row].line)
    {
        case TapLine::L2:
            return { nullptr, nullptr, nullptr, 0, &lineL2, b.halfL.into2 };
        case TapLine::L3:
            return { nullptr, nullptr, nullptr, 0, &lineL3, b.halfL.into3 };
        case TapLine::L4:
            return { nullptr, nullptr, nullptr, 0, &lineL4, b.halfL.into4 };
        case TapLine::R2:
            return { nullptr, nullptr, nullptr, 0, &lineR2, b.halfR.into2 };
        case TapLine::R3:
            return { nullptr, nullptr, nullptr, 0, &lineR3, b.halfR.into3 };
        case TapLine::R4:
            return { nullptr, nullptr, nullptr, 0, &lineR4, b.halfR.into4 };
        case TapLine::inner2L:
            return { &nested2L.line1, &nested2L.size1, &nested2L.pos1, 0, nullptr, nullptr };
        case TapLine::outer2L:
            return { &nested2L.line2, &nested2L.size2, &nested2L.pos2, 0, nullptr, nullptr };
        case TapLine::inner2R:
            return { &nested2R.line1, &nested2R.size1, &nested2R.pos1, 0, nullptr, nullptr };
        case TapLine::outer2R:
            return { &nested2R.line2, &nested2R.size2, &nested2R.pos2, 0, nullptr, nullptr };
        case TapLine::innermost3L:
            return { &nested3L.line1, &nested3L.size1, &nested3L.readPos1, 2 * nested3L.depth, nullptr, nullptr };
        case TapLine::middle3L:
            return { &nested3L.line2, &nested3L.size2, &nested3L.pos2, 0, nullptr, nullptr };
        case TapLine::outer3L:
            return { &nested3L.line3, &nested3L.size3, &nested3L.pos3, 0, nullptr, nullptr };
        case TapLine::innermost3R:
            return { &nested3R.line1, &nested3R.size1, &nested3R.readPos1, 2 * nested3R.depth, nullptr, nullptr };
        case TapLine::middle3R:
            return { &nested3R.line2, &nested3R.size2, &nested3R.pos2, 0, nullptr, nullptr };
        case TapLine::outer3R:
            return { &nested3R.line3, &nested3R.size3, &nested3R.pos3, 0, nullptr, nullptr };
    }
    return {};
}

// The longest run the tank takes stage by stage: at most the work area, at
// most lineL4 (the right half reads it before the left half writes the run),
// and short enough that each nested line's tap is gathered either before the
// run (it reads nothing the run writes) or after it (no later write of the
// run has reached it yet).
int latereverb_f::tankRunLimit() const noexcept
{
    int limit = subBlockLength < lineL4.size ? subBlockLength : lineL4.size;
    for (int k = 0; k < numTapReads; ++k)
    {
        const NestedTapLine n = nestedTapLine (k);
        if (n.line == nullptr)
            continue;
        const int a = writeRelativeAge (n.size, n.lead, tapAge (k));
        const int before = a - 1;
        const int after = n.size + 1 - a;
        const int longest = before > after ? before : after;
        limit = longest < limit ? longest : limit;
    }
    return limit > 1 ? limit : 1;
}

void latereverb_f::planTaps() noexcept
{
    static_assert (static_cast<int> (TapLine::outer3R) + 1 == numTapLines);
    TapPlan& p = tapPlan;
    for (int& c : p.lineCount)
        c = 0;
    for (int k = 0; k < numTapReads; ++k)
    {
        p.age[k] = tapAge (k);
        p.source[k] = tapSource (k);
        const NestedTapLine n = nestedTapLine (k);
        p.writeAge[k] = n.line != nullptr ? writeRelativeAge (n.size, n.lead, p.age[k]) : 0;
        const auto line = static_cast<int> (lateTapReads[k].line);
        p.lineAges[line][p.lineCount[line]++] = p.age[k];
    }
    p.runLimit = tankRunLimit();
}

// Every line tap the output sums read, from the one tap table.
void latereverb_f::prepareLateReads (int count) noexcept
{
    noise.prepare (count);
    for (auto& a : inputAllpassL)
        a.prepareReads (count);
    for (auto& a : inputAllpassR)
        a.prepareReads (count);
    for (auto& a : crossAllpassL)
        a.prepareReads (count);
    for (auto& a : crossAllpassR)
        a.prepareReads (count);
    prepareTankAllpasses (count);

    // The fixed and nested lines with every tap of lateTapReads on them.
    const auto on = [this] (TapLine line)
    { return tapAges (tapPlan.lineAges[static_cast<int> (line)], tapPlan.lineCount[static_cast<int> (line)]); };
    lineL1.prepareReads (count);
    lineL2.prepareReads (count, on (TapLine::L2));
    lineL3.prepareReads (count, on (TapLine::L3));
    lineL4.prepareReads (count, on (TapLine::L4));
    lineR1.prepareReads (count);
    lineR2.prepareReads (count, on (TapLine::R2));
    lineR3.prepareReads (count, on (TapLine::R3));
    lineR4.prepareReads (count, on (TapLine::R4));
    nested2L.prepareReads (count, on (TapLine::inner2L), on (TapLine::outer2L));
    nested2R.prepareReads (count, on (TapLine::inner2R), on (TapLine::outer2R));
    nested3L.prepareReads (count, on (TapLine::innermost3L), on (TapLine::middle3L), on (TapLine::outer3L));
    nested3R.prepareReads (count, on (TapLine::innermost3R), on (TapLine::middle3R), on (TapLine::outer3R));
}

// Noise, LFO, smoother and jitter for the sub-block, in the order a sample
// draws them, then the input and tank all-passes' read points for +m and -m.
// The comb modulation shares no state with them: it runs in the same loop, so
// that its LFO and smoother overlap theirs.
void latereverb_f::fillModulation (int count)
{
    SubBlock& b = subBlock;
    const float depth = inputAllpassL[0].depthSamples;
    const float tankDepth = tankAllpassL1.depthSamples;
    // The recurrences run on copies: the noise may call out for a new table,
    // and members would then go round memory every sample, on their chains.
    sinelfo_f lfo = modLfo;
    onepole_f smoother = modSmoother;
    sinelfo_f combSweep = combLfo;
    onepole_f combSmoothing = combSmoother;
    for (int i = 0; i < count; ++i)
    {
        const float n = noise.next();
        const float s = (clampUnit (lfo.next()) + n * noiseToModulation) * modulationDepth;
        // Above a depth of about 0.92 the noise carries the smoothed value out
        // of [-1, 1], the window every modulated read supports (and at full
        // depth the smoother's gain above 1 alone can); the engine's depths
        // never reach that, so clamping changes none of its output.
        const float m = clampUnit (smoother.process (s));
        b.mod[i] = m;
        b.jitter[i] = n * noiseToCoefficient;
        b.negatedJitter[i] = -b.jitter[i];
        b.combFeedback[i] = combGain (combSweep, combSmoothing);
        b.negatedCombFeedback[i] = -b.combFeedback[i];
    }
    modLfo = lfo;
    modSmoother = smoother;
    combLfo = combSweep;
    combSmoother = combSmoothing;
    b.plusRange = kernels->readPoints (depth, b.mod, false, b.readPlus, count);
    b.minusRange = kernels->readPoints (depth, b.mod, true, b.readMinus, count);
    b.tankPlusRange = kernels->readPoints (tankDepth, b.mod, false, b.tankReadPlus, count);
    b.tankMinusRange = kernels->readPoints (tankDepth, b.mod, true, b.tankReadMinus, count);
}

// Left chain: modulation sign alternates from -m, jitter always +j. Right
// chain: modulation always +m, jitter sign alternates from -j. A stage whose
// excursion differs from the first one's (a line shorter than the excursion)
// gets read points of its own.
// Locals rather than the array, so the four states can live in registers.
void latereverb_f::diffuseTwoStages (WavefrontStage* stages, int count) noexcept
{
    WavefrontStage l0 = stages[0], r0 = stages[1], l1 = stages[2], r1 = stages[3];
    l0.run (0);
    r0.run (0);
    for (int i = 1; i < count; ++i)
    {
        l0.run (i);
        r0.run (i);
        l1.run (i - 1);
        r1.run (i - 1);
    }
    l1.run (count - 1);
    r1.run (count - 1);
    stages[0] = l0;
    stages[1] = r0;
    stages[2] = l1;
    stages[3] = r1;
}

// When no interpolator reads what the run writes, each interpolator's
// recurrence depends on its own line alone, not on the signal of the run:
// they all run ahead, side by side, and each stage's store and output follow
// as independent samples. Lanes with the same read points form groups of up
// to groupLanes; each group's reads of the run are laid out as rows, one
// sample of every lane per row, so one index per sample serves them all.
void latereverb_f::interpolateAhead (const WavefrontStage* stages, const int* ahead, int numAhead, float* state, int count) noexcept
{
    constexpr int groupLanes = spankernels_f::groupLanes;
    const ReadPoint* reads[interpolatorLanes];
    int chunks[interpolatorLanes][groupLanes];
    int widths[interpolatorLanes];
    int numChunks = 0;
    for (int j = 0; j < numAhead; ++j)
    {
        const int s = ahead[j];
        // The last chunk with these read points, unless it is full.
        int c = numChunks - 1;
        while (c >= 0 && reads[c] != stages[s].read)
            --c;
        if (c < 0 || widths[c] == groupLanes)
        {
            c = numChunks++;
            reads[c] = stages[s].read;
            widths[c] = 0;
        }
        chunks[c][widths[c]++] = s;
    }

    SubBlock& b = subBlock;
    constexpr int maxGroups = spankernels_f::maxInterpolatorGroups;
    for (int first = 0; first < numChunks; first += maxGroups)
    {
        const int groups = numChunks - first < maxGroups ? numChunks - first : maxGroups;
        float groupState[maxGroups][groupLanes] = {};
        for (int g = 0; g < groups; ++g)
        {
            const int c = first + g;
            gatherChunk (stages, chunks[c], widths[c], g, count);
            for (int k = 0; k < widths[c]; ++k)
                groupState[g][k] = stages[chunks[c][k]].interp;
        }
        kernels->interpolators (b.groups, groups, groupState[0], b.groupRows, count);
        for (int g = 0; g < groups; ++g)
            for (int k = 0; k < widths[first + g]; ++k)
                state[chunks[first + g][k]] = groupState[g][k];
    }
}

// Read i of a lane takes index readPos + i - offset and the one before it:
// over the run, [readPos - hi - 1, readPos + count - 1 - lo], at most the
// line's length (readsOnlyOlderSamples), the same span for every lane of the
// chunk: row j of the group's window holds index readPos - hi - 1 + j.
void latereverb_f::gatherChunk (const WavefrontStage* stages, const int* chunk, int lanes, int group, int count) noexcept
{
    constexpr int groupLanes = spankernels_f::groupLanes;
    static_assert (2 * subBlockLength <= windowRows);
    SubBlock& b = subBlock;
    const WavefrontStage& lead = stages[chunk[0]];
    const ReadPoint* read = lead.read;
    int shift = lead.readHi + 1;
    const float* from[groupLanes];
    int span = count + lead.readHi - lead.readLo + 1;
    if (span <= windowRows)
    {
        for (int k = 0; k < lanes; ++k)
        {
            const WavefrontStage& stage = stages[chunk[k]];
            int start = stage.readPos - lead.readHi - 1;
            if (start < 0)
                start += stage.size;
            if (start + span <= stage.size)
                from[k] = stage.buffer + start;
            else
            {
                readLine (stage.buffer, stage.size, start, b.laneSpans[k], span);
                from[k] = b.laneSpans[k];
            }
        }
    }
    else
    {
        // Wider than any modulation the engine sets sweeps in a run: each
        // sample's two reads get rows of their own, the older one first.
        for (int k = 0; k < lanes; ++k)
        {
            const WavefrontStage& stage = stages[chunk[k]];
            const int size = stage.size;
            float* rows = b.laneSpans[k];
            for (int i = 0; i < count; ++i)
            {
                int r = stage.readPos + i - read[i].offset;
                r += r < 0 ? size : (r >= size ? -size : 0);
                rows[2 * i] = stage.buffer[r > 0 ? r - 1 : size - 1];
                rows[2 * i + 1] = stage.buffer[r];
            }
            from[k] = rows;
        }
        // Sample i reads row 2 i + 1: offset -i - 1 from a shift of 0.
        ReadPoint* own = b.groupReads[group];
        for (int i = 0; i < count; ++i)
            own[i] = { -i - 1, read[i].a };
        read = own;
        shift = 0;
        span = 2 * count;
    }

    spankernels_f::interpolatorGroup& g = b.groups[group];
    for (int k = 0; k < groupLanes; ++k)
    {
        const bool used = k < lanes;
        from[k] = used ? from[k] : b.silentLane;
        g.out[k] = used ? b.interpolated[chunk[k]] : b.unusedLane;
    }
    kernels->interleave (from, b.groupWindows[group], span);
    g.window = b.groupWindows[group];
    g.read = read;
    g.shift = shift;
}

// The input all-passes after their interpolators ran ahead: left and right
// stage k before stage k + 1, which takes its output.
void latereverb_f::diffuseByStage (WavefrontStage* stages, const float* state, int count) noexcept
{
    SubBlock& b = subBlock;
    for (int s = 0; s < 2 * numInputAllpasses; ++s)
    {
        WavefrontStage& stage = stages[s];
        // Stored straight into the line, in the parts either side of its end.
        const int first = count < stage.size - stage.writePos ? count : stage.size - stage.writePos;
        kernels->allpassAfterRead (b.interpolated[s], stage.in, stage.gainBase, stage.jitter, stage.buffer + stage.writePos, stage.out, first);
        if (first < count)
            kernels->allpassAfterRead (b.interpolated[s] + first, stage.in + first, stage.gainBase, stage.jitter + first, stage.buffer, stage.out + first, count - first);
        // The run is shorter than the line (readsOnlyOlderSamples).
        const int writePos = stage.writePos + count;
        stage.writePos = writePos < stage.size ? writePos : writePos - stage.size;
        stage.readPos = stage.readPos + count < stage.size ? stage.readPos + count : stage.readPos + count - stage.size;
        stage.interp = state[s];
    }
}

void latereverb_f::diffuseInput (int count)
{
    SubBlock& b = subBlock;
    const float depth = inputAllpassL[0].depthSamples;

    // The input all-passes' stages, then the tank all-passes' interpolator lanes.
    WavefrontStage stages[interpolatorLanes];
    for (int k = 0; k < numInputAllpasses; ++k)
    {
        const bool even = k % 2 == 0;
        stages[2 * k] = WavefrontStage::from (inputAllpassL[k], b.diffusedL[k], b.diffusedL[k + 1], even ? b.readMinus : b.readPlus, b.jitter);
        stages[2 * k + 1] = WavefrontStage::from (inputAllpassR[k], b.diffusedR[k], b.diffusedR[k + 1], b.readPlus, even ? b.negatedJitter : b.jitter);
    }

    for (int s = 0; s < 2 * numInputAllpasses; ++s)
    {
        WavefrontStage& stage = stages[s];
        const bool minus = stage.read == b.readMinus;
        spankernels_f::offsetRange range = minus ? b.minusRange : b.plusRange;
        if (stage.depthSamples != depth)
        {
            range = kernels->readPoints (stage.depthSamples, b.mod, minus, b.ownReadPoints[s], count);
            stage.read = b.ownReadPoints[s];
        }
        stage.readLo = range.lo;
        stage.readHi = range.hi;
    }

    // The tank all-passes' interpolators join as the last lanes.
    modallpass_f* const tank[numTankAllpasses] = { &tankAllpassL1, &tankAllpassL2, &tankAllpassR1, &tankAllpassR2 };
    const bool tankPlus[numTankAllpasses] = { true, false, false, true };
    const float tankDepth = tankAllpassL1.depthSamples;
    WavefrontStage* const lanes = stages;
    b.tankInterpolated = count > 0;
    for (int k = 0; k < numTankAllpasses; ++k)
    {
        const modallpass_f& a = *tank[k];
        b.tankRead[k] = tankPlus[k] ? b.tankReadPlus : b.tankReadMinus;
        spankernels_f::offsetRange range = tankPlus[k] ? b.tankPlusRange : b.tankMinusRange;
        if (a.depthSamples != tankDepth)
        {
            range = kernels->readPoints (a.depthSamples, b.mod, ! tankPlus[k], b.tankReadOwn[k], count);
            b.tankRead[k] = b.tankReadOwn[k];
        }
        WavefrontStage& lane = lanes[tankLane + k];
        lane = WavefrontStage::from (a, nullptr, nullptr, b.tankRead[k], nullptr);
        lane.readLo = range.lo;
        lane.readHi = range.hi;
        b.tankInterpolated = b.tankInterpolated && lane.readsOnlyOlderSamples (count);
    }

    bool older = count > 0;
    for (int s = 0; s < tankLane; ++s)
        older = older && stages[s].readsOnlyOlderSamples (count);

    float state[interpolatorLanes] = {};
    int ahead[interpolatorLanes];
    int numAhead = 0;
    for (int s = 0; s < interpolatorLanes; ++s)
        if (s < tankLane ? older : b.tankInterpolated)
            ahead[numAhead++] = s;
    if (numAhead > 0)
        interpolateAhead (lanes, ahead, numAhead, state, count);

    if (older)
    {
        diffuseByStage (stages, state, count);
    }
    else
    {
        // Two successive stages of both chains per pass, four recurrences in
        // one loop: stage k at sample i while stage k + 1 is at sample i - 1.
        for (int k = 0; k < numInputAllpasses; k += 2)
            diffuseTwoStages (stages + 2 * k, count);
    }

    for (int k = 0; k < numInputAllpasses; ++k)
    {
        stages[2 * k].storeInto (inputAllpassL[k], count);
        stages[2 * k + 1].storeInto (inputAllpassR[k], count);
    }
}

void latereverb_f::setInputDiffusion (float coefficient)
{
    inputDiffusion = coefficient;
    for (auto& a : inputAllpassL)
        a.setGain (-coefficient);
    for (auto& a : inputAllpassR)
        a.setGain (-coefficient);
}

void latereverb_f::setCrossDiffusion (float coefficient)
{
    crossDiffusion = coefficient;
    applyCrossDiffusion();
}

void latereverb_f::setLoopAllpass (float centreHz, float bandwidthOctaves)
{
    loopAllpassFrequency = centreHz;
    loopAllpassBandwidth = bandwidthOctaves;
    designLoopAllpasses();
}

void latereverb_f::designLoopAllpasses()
{
    loopAllpassL.setAllpass (loopAllpassFrequency, loopAllpassBandwidth, getWorkingRate());
    loopAllpassR.setAllpass (loopAllpassFrequency, loopAllpassBandwidth, getWorkingRate());
}

void latereverb_f::applyCrossDiffusion()
{
    for (auto& a : crossAllpassL)
        a.setGain (crossDiffusion);
    for (auto& a : crossAllpassR)
        a.setGain (crossDiffusion);
}
}
