#include "latereverb_f.h"

#include "Utilities.h"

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
        const int l = scaledLengthPrime (inputLengthsL[i], c);
        const int r = scaledLengthPrime (inputLengthsR[i], c);
        if (reserveOnly)
        {
            inputAllpassL[i].reserve (l, excursion);
            inputAllpassR[i].reserve (r, excursion);
        }
        else
        {
            // Zeroed as the reads reach them (prepareLateReads).
            inputAllpassL[i].resizeLazily (l, excursion);
            inputAllpassR[i].resizeLazily (r, excursion);
        }
    }

    for (int j = 0; j < numCrossAllpasses; ++j)
    {
        const int l = scaledLengthPrime (crossLengthsL[j], c);
        const int r = scaledLengthPrime (crossLengthsR[j], c);
        if (reserveOnly)
        {
            crossAllpassL[j].reserve (l);
            crossAllpassR[j].reserve (r);
        }
        else
        {
            crossAllpassL[j].resizeLazily (l);
            crossAllpassR[j].resizeLazily (r);
        }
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

void latereverb_f::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    if (getReverbType() == plainTankType)
    {
        tankreverb_f::process (inL, inR, outL, outR, count);
        return;
    }

    prepareLateReads (count);

    for (int i = 0; i < count; ++i)
    {
        const float xL = inL[i];
        const float xR = inR[i];

        // Flushed before the DC blockers: a NaN or infinity stored in a blocker
        // would silence that side of the tail for good. The dry path takes the
        // inputs as they are; the output flush removes a bad value there.
        const float aL = dcCutL.process (flushNonNormal (xL));
        const float aR = dcCutR.process (flushNonNormal (xR));

        const float n = noise.next();

        const float s = (clampUnit (modLfo.next()) + n * noiseToModulation) * modulationDepth;
        const float m = modSmoother.process (s);
        const float j = n * noiseToCoefficient;

        // Left chain: modulation sign alternates from -m, jitter always +j.
        // Right chain: modulation always +m, jitter sign alternates from -j.
        float tL = aL;
        float tR = aR;
        for (int k = 0; k < numInputAllpasses; k += 2)
        {
            modallpass_f& l0 = inputAllpassL[k];
            l0.gain = l0.gainBase + j;
            tL = l0.process (tL, -m);
            modallpass_f& r0 = inputAllpassR[k];
            r0.gain = r0.gainBase - j;
            tR = r0.process (tR, m);

            modallpass_f& l1 = inputAllpassL[k + 1];
            l1.gain = l1.gainBase + j;
            tL = l1.process (tL, m);
            modallpass_f& r1 = inputAllpassR[k + 1];
            r1.gain = r1.gainBase + j;
            tR = r1.process (tR, m);
        }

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

        const float fbL = lineR4.buffer[lineR4.pos];
        const float fbR = lineL4.buffer[lineL4.pos];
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

// Every nested-line tap the output sums below read, by line.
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

    // The fixed lines with every tap the sums below read from them.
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
