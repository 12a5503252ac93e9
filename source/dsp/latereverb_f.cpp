#include "latereverb_f.h"

#include "Utilities.h"
#include "silence_f.h"

#include <initializer_list>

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

    float innerTap (const nestedallpass2_f& n, int t) noexcept { return tankreverb_f::tap (n.line1, n.pos1, n.size1, t); }
    float outerTap (const nestedallpass2_f& n, int t) noexcept { return tankreverb_f::tap (n.line2, n.pos2, n.size2, t); }
    // Counted back from the read index of the modulated line, not its write index.
    float innermostTap (const nestedallpass3_f& n, int t) noexcept { return tankreverb_f::tap (n.line1, n.readPos1, n.size1, t); }
    float middleTap (const nestedallpass3_f& n, int t) noexcept { return tankreverb_f::tap (n.line2, n.pos2, n.size2, t); }
    float outerTap (const nestedallpass3_f& n, int t) noexcept { return tankreverb_f::tap (n.line3, n.pos3, n.size3, t); }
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

    // jitter is +j or -j per sample: gainBase + (-j) is gainBase - j exactly.
    static WavefrontStage from (const modallpass_f& a, const float* in, float* out, const ReadPoint* read, const float* jitter) noexcept
    {
        return { a.buffer, in, out, read, jitter, a.gainBase, a.interp, a.depthSamples, a.size, a.readPos, a.writePos };
    }

    void run (int i) noexcept
    {
        const ReadPoint p = read[i];
        int r = readPos - p.offset;
        if (r < 0)
            r += size;
        int r1 = r - 1;
        if (r1 < 0)
            r1 += size;
        const float y = flushNonNormal ((buffer[r] - interp) * p.a + buffer[r1]);
        interp = y;
        if (++readPos >= size)
            readPos = 0;

        const float gain = gainBase + jitter[i];
        const float w = gain * y + in[i];
        buffer[writePos] = w;
        out[i] = y - gain * w;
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
}

void latereverb_f::reserveForRate()
{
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

// The schedule per sub-block: modulation first (it does not depend on the
// signal), then the input diffusion as a wavefront, then the cross chains, the
// tank and the output sample by sample. The twenty input all-passes only meet
// through their own lines, so the wavefront runs stage k at sample i while
// stage k + 1 is at sample i - 1: their interpolator recurrences overlap
// instead of waiting on each other, and every stage still sees its own samples
// in order. Once every state is exact +0, +0 input keeps it there: the idle
// path then only moves what moves without signal, until a sample wakes it.
void latereverb_f::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    if (getReverbType() == plainTankType)
    {
        resting = false;
        quietSamples = 0;
        tankreverb_f::process (inL, inR, outL, outR, count);
        return;
    }

    // Before any path below runs the samples, resting ones included: the lazy
    // restarts count them.
    prepareLateReads (count);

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

        const int n = count - start < subBlockLength ? count - start : subBlockLength;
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
    if (! (allBelow (inL, count, quietFloor) && allBelow (inR, count, quietFloor) && allBelow (outL, count, quietFloor)
           && allBelow (outR, count, quietFloor)))
    {
        quietSamples = 0;
        scan.restart();
        return;
    }

    if (quietSamples < quietCheckInterval)
    {
        quietSamples += count;
        return;
    }

    // A resize starts the scan over.
    const std::uintptr_t shape = lineShape();
    if (! scan.started() || shape != scanShape)
    {
        scan.restart();
        scanShape = shape;
    }
    switch (scan.step ([this] (int k)
                       { return ringAt (k); },
                       numRings,
                       count * scanPerSample))
    {
        case floorScan::underWay:
            break;
        case floorScan::above:
            quietSamples = 0;
            break;
        case floorScan::allBelowFloor:
            if (statesBelowFloor())
                beginRest();
            else
                quietSamples = 0;
            break;
    }
}

// What is left below the floor is dropped: the states now, the lines as the
// resting writes go round them.
void latereverb_f::beginRest() noexcept
{
    clearStates();
    resting = true;
    ++restsBegun;
    quietSamples = 0;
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
        const float c = clampUnit (combLfo.next()) * combModDepth;
        combSmoother.process (c);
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

    for (int i = 0; i < count; ++i)
    {
        const float xL = inL[i];
        const float xR = inR[i];
        const float m = b.mod[i];
        const float j = b.jitter[i];
        const float tL = b.diffusedL[numInputAllpasses][i];
        const float tR = b.diffusedR[numInputAllpasses][i];

        float cL = tL;
        float cR = tR;
        for (int k = 0; k < numCrossAllpasses; ++k)
        {
            cL = crossAllpassL[k].process (cL);
            cR = crossAllpassR[k].process (cR);
        }

        // Each side takes the other side's cross chain.
        const float eL = inputLowpassL.process (tL + crossFeed * cR);
        const float eR = inputLowpassR.process (tR + crossFeed * cL);

        const float fbL = lineR4.front();
        const float fbR = lineL4.front();
        const float uL = (lowBoostL.process (loopAllpassL.process (fbL)) * lowBoostShare + fbL) * loopGain + eL;
        const float uR = (lowBoostR.process (loopAllpassR.process (fbR)) * lowBoostShare + fbR) * loopGain + eR;

        float vL = loopLowpassL.process (uL);
        tankAllpassL1.gain = tankAllpassL1.gainBase + j;
        vL = tankAllpassL1.processDecaying (vL, m);
        vL = lineL1.process (vL);
        tankAllpassL2.gain = tankAllpassL2.gainBase - j;
        vL = tankAllpassL2.processDecaying (vL, -m);

        float vR = loopLowpassR.process (uR);
        tankAllpassR1.gain = tankAllpassR1.gainBase - j;
        vR = tankAllpassR1.processDecaying (vR, -m);
        vR = lineR1.process (vR);
        tankAllpassR2.gain = tankAllpassR2.gainBase + j;
        vR = tankAllpassR2.processDecaying (vR, m);

        vL = lineL2.process (vL);
        vL = nested2L.process (vL);
        vL = lineL3.process (vL);
        vL = nested3L.process (vL, m);
        writeLine (lineL4, vL);

        vR = lineR2.process (vR);
        vR = nested2R.process (vR);
        vR = lineR3.process (vR);
        vR = nested3R.process (vR, -m);
        writeLine (lineR4, vR);

        // Bracketed sums in float, left to right; products and total in double.
        const int* t = outputTaps;
        const int* e = extraTaps;
        const float sumL1 = tap (lineL3, t[7]) - tap (lineR3, t[9]) + tap (lineL3, t[0]) - tap (lineR2, e[0]) - tap (lineR3, t[1]);
        const float sumL2 = tap (lineL4, t[10]) + innerTap (nested2L, e[4]) + outerTap (nested2L, e[6]) - outerTap (nested2R, e[8])
                            + innermostTap (nested3L, e[10]) + middleTap (nested3L, e[12]) + outerTap (nested3L, e[14])
                            - middleTap (nested3R, e[18]);
        const auto tapL = static_cast<float> (0.219 * static_cast<double> (sumL1) + 0.469 * static_cast<double> (tap (lineL2, t[8]))
                                              + 0.064 * static_cast<double> (sumL2)
                                              + 0.045 * static_cast<double> (tap (lineL4, e[16])));

        const float sumR1 = tap (lineR3, t[1]) - tap (lineL3, t[3]) + tap (lineR3, t[5]) - tap (lineL4, t[6]) - tap (lineL2, e[1])
                            - tap (lineL3, e[3]);
        const float sumR2 = tap (lineR4, t[4]) + innerTap (nested2R, e[5]) + outerTap (nested2R, e[7]) - outerTap (nested2L, e[9])
                            + innermostTap (nested3R, e[11]) + middleTap (nested3R, e[13]) + outerTap (nested3R, e[15])
                            - middleTap (nested3L, e[19]);
        const auto tapR = static_cast<float> (0.219 * static_cast<double> (sumR1) + 0.469 * static_cast<double> (tap (lineR2, t[2]))
                                              + 0.064 * static_cast<double> (sumR2)
                                              + 0.045 * static_cast<double> (tap (lineR4, e[17])));

        finishSample (tapL, tapR, xL, xR, outL + i, outR + i);
    }
}

// Every line tap the output sums read, by line.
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

    // The fixed lines with every tap the output sums read from them.
    const int* t = outputTaps;
    const int* e = extraTaps;
    lineL1.prepareReads (count);
    lineL2.prepareReads (count, { t[8], e[1] });
    lineL3.prepareReads (count, { t[7], t[0], t[3], e[3] });
    lineL4.prepareReads (count, { t[10], e[16], t[6] });
    lineR1.prepareReads (count);
    lineR2.prepareReads (count, { e[0], t[2] });
    lineR3.prepareReads (count, { t[9], t[1], t[5] });
    lineR4.prepareReads (count, { t[4], e[17] });
    nested2L.prepareReads (count, { e[4] }, { e[6], e[9] });
    nested2R.prepareReads (count, { e[5] }, { e[7], e[8] });
    nested3L.prepareReads (count, { e[10] }, { e[12], e[19] }, { e[14] });
    nested3R.prepareReads (count, { e[11] }, { e[13], e[18] }, { e[15] });
}

// Noise, LFO, smoother and jitter for the sub-block, in the order a sample
// draws them; the read offsets of the input all-passes for +m and -m.
void latereverb_f::fillModulation (int count)
{
    SubBlock& b = subBlock;
    const float depth = inputAllpassL[0].depthSamples;
    for (int i = 0; i < count; ++i)
    {
        const float n = noise.next();
        const float s = (clampUnit (modLfo.next()) + n * noiseToModulation) * modulationDepth;
        // Above a depth of about 0.92 the noise carries the smoothed value out
        // of [-1, 1], the window every modulated read supports (and at full
        // depth the smoother's gain above 1 alone can); the engine's depths
        // never reach that, so clamping changes none of its output.
        const float m = clampUnit (modSmoother.process (s));
        b.mod[i] = m;
        b.jitter[i] = n * noiseToCoefficient;
        b.negatedJitter[i] = -b.jitter[i];
        b.readPlus[i] = readPoint (depth, m);
        b.readMinus[i] = readPoint (depth, -m);
    }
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

void latereverb_f::diffuseInput (int count)
{
    SubBlock& b = subBlock;
    const float depth = inputAllpassL[0].depthSamples;

    WavefrontStage stages[2 * numInputAllpasses];
    for (int k = 0; k < numInputAllpasses; ++k)
    {
        const bool even = k % 2 == 0;
        stages[2 * k] = WavefrontStage::from (inputAllpassL[k], b.diffusedL[k], b.diffusedL[k + 1], even ? b.readMinus : b.readPlus, b.jitter);
        stages[2 * k + 1] = WavefrontStage::from (inputAllpassR[k], b.diffusedR[k], b.diffusedR[k + 1], b.readPlus, even ? b.negatedJitter : b.jitter);
    }

    for (int s = 0; s < 2 * numInputAllpasses; ++s)
    {
        if (stages[s].depthSamples == depth)
            continue;
        const bool minus = s % 2 == 0 && (s / 2) % 2 == 0;
        for (int i = 0; i < count; ++i)
            b.ownReadPoints[s][i] = readPoint (stages[s].depthSamples, minus ? -b.mod[i] : b.mod[i]);
        stages[s].read = b.ownReadPoints[s];
    }

    // Two successive stages of both chains per pass, four recurrences in one
    // loop: stage k at sample i while stage k + 1 is at sample i - 1.
    for (int k = 0; k < numInputAllpasses; k += 2)
        diffuseTwoStages (stages + 2 * k, count);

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
