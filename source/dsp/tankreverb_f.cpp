/*
 * Runs a stereo reverb in which two chains of filters, modulated and nested all-passes and delay
 * lines feed each other: the end of the right chain enters the left one and the other way round.
 * Each sample goes through input filters, both chains, a weighted sum of line taps and then the
 * combs, output low-passes and dry mix of finishSample, or of finishSpan for whole runs. The
 * setters store a parameter and at once derive filter coefficients, lengths or gains from it, and
 * whatever changes a loop gain ends by recomputing the low-boost share. The constructor gives the
 * tank lines no length, so rebuildForRate has to run before process and again after a change of
 * rate or size factor.
 */
#include "tankreverb_f.h"

#include "Utilities.h"

#include <cmath>
#include <initializer_list>

namespace velmora::dsp
{
namespace
{
    // Nominal lengths at 34125 Hz and size factor 1.
    constexpr int tankAllpassLengths[4] = { 239, 392, 205, 329 }; // L1, L2, R1, R2
    constexpr int tankAllpassExcursion = 32;
    constexpr int lineLengthsL[4] = { 2, 1055, 344, 1572 };
    constexpr int lineLengthsR[4] = { 1, 1460, 500, 16 };
    // A tap may not exceed the nominal length of the line it is read from: entry 10 (1572) just
    // fits lineL4 (1572), and entry 1 (468) fits lineR3 (500). The plain tank's table uses entries
    // 1 to 4 and 7 to 10.
    constexpr int outputTapLengths[tankreverb_f::numOutputTaps] = { 276, 468, 625, 312, 8, 24, 36, 40, 1, 192, 1572 };

    // The taps the plain tank's output reads: the line, and the age as index
    // into outputTaps. prepareReads zeroes what they reach and process reads
    // them, both from this table.
    struct plainTapRead
    {
        fifodelay_f tankreverb_f::*line;
        int index;
    };
    // The order is part of the contract: process takes entries 0 to 3 as a, b, c, d of the left
    // sum and 4 to 7 as those of the right, so an entry that is moved or inserted changes the
    // weights.
    constexpr plainTapRead plainTapReads[] = {
        // left: 0.938 a + 0.438 (b - c) + 0.125 d
        { &tankreverb_f::lineL2, 8 },
        { &tankreverb_f::lineL3, 7 },
        { &tankreverb_f::lineR3, 9 },
        { &tankreverb_f::lineL4, 10 },
        // right, the same form
        { &tankreverb_f::lineR2, 2 },
        { &tankreverb_f::lineR3, 1 },
        { &tankreverb_f::lineL3, 3 },
        { &tankreverb_f::lineR4, 4 },
    };
    constexpr int numPlainTapReads = static_cast<int> (sizeof (plainTapReads) / sizeof (plainTapReads[0]));

    // 10^(log10 (base) / t) in single precision.
    float decayGain (float base, float t) { return std::pow (10.0f, std::log10 (base) / t); }
} // namespace

// Sends the default field values through the setters, so that coefficients match the fields from
// the start. Only the combs get a length here; outputTaps stay zero until rebuildForRate.
tankreverb_f::tankreverb_f()
{
    // The low-boost share worked out in this call still sees the all-pass coefficients from before
    // the next line; the diffusion setters then compute it again with the right ones.
    updateDecayGains();
    applyDiffusionCoefficients();
    setDcCutFrequency (dcCutFrequency);
    setInputLowpass (inputLowpassFrequency);
    setLoopLowpass (loopLowpassFrequency);
    setOutputLowpass (outputLowpassFrequency);
    setLowBoostFrequency (lowBoostFrequency);
    setModulationRate (modulationRate);
    setModulationSmoothing (modulationSmoothing);
    setCombModRate (combModRate);
    setCombModSmoothing (combModSmoothing);
    setCombModDelay (combModDelay);
}

tankreverb_f::~tankreverb_f()
{
    lineL1.release();
    lineL2.release();
    lineL3.release();
    lineL4.release();
    lineR3.release();
    lineR1.release();
    lineR2.release();
    lineR4.release();
    tankAllpassL1.release();
    tankAllpassL2.release();
    tankAllpassR1.release();
    tankAllpassR2.release();
    nested2L.release();
    nested2R.release();
    nested3L.release();
    nested3R.release();
    combL.release();
    combR.release();
}

// Derives again all that depends on the rate or the size factor, mostly by handing stored values
// back to their own setters. Parameters survive, except where a limit changes the stored value.
void tankreverb_f::rebuildForRate()
{
    setPredelayMs (getPredelayMs());

    // c scales lengths with rate and room size, d with the rate alone. At a scaled rate of 68250
    // Hz c is 2, so the nominal 1055 of lineL2 becomes 2110 before it is fitted to a prime.
    const float c = getScaledRate() / referenceRate;
    const float d = getWorkingRate() / referenceRate;
    fitLines (c, d, false);

    // Taps are never rounded up, so each stays within the line it reads.
    for (int k = 0; k < numOutputTaps; ++k)
        outputTaps[k] = scaledLength (outputTapLengths[k], c);

    // The size factor divides the decay time, so a new size needs new gains even when no decay
    // setting has changed.
    updateDecayGains();

    dcCutFrequency = clampFrequency (dcCutFrequency);
    dcCutL.setCutoff (dcCutFrequency, getWorkingRate());
    dcCutR.setCutoff (dcCutFrequency, getWorkingRate());

    applyDiffusionCoefficients();

    setInputLowpass (inputLowpassFrequency);
    setLoopLowpass (loopLowpassFrequency);
    setOutputLowpass (outputLowpassFrequency);
    if (outputLowpassBandwidth < 0.0f)
        outputLowpassBandwidth = 0.0f;
    // setOutputLowpass has already designed these filters, but with the bandwidth as it stood
    // before the floor at zero, so they are designed once more.
    designOutputFilters();
    setModulationRate (modulationRate);
    setModulationSmoothing (modulationSmoothing);
    // The field is public and may have been written without its setter, so the setter's range is
    // enforced again here; the same goes for combModDepth and the two bandwidths.
    modulationDepth = modulationDepth < 0.0f ? 0.0f : (modulationDepth > 1.0f ? 1.0f : modulationDepth);
    setCombModDelay (combModDelay);
    setCombModRate (combModRate);
    setCombModSmoothing (combModSmoothing);
    combModDepth = combModDepth < 0.0f ? 0.0f : (combModDepth > 1.0f ? 1.0f : combModDepth);
    lowBoostFrequency = clampFrequency (lowBoostFrequency);
    if (lowBoostBandwidth <= 0.0f)
        lowBoostBandwidth = 1.0f;
    designLowBoostFilters();
}

// Lengths grow with the size factor, so the largest one reserves for all.
void tankreverb_f::reserveForRate()
{
    reverbbase_f::reserveForRate();
    // Uses the largest size factor rather than the current one, so that a later change of size
    // finds its memory already reserved.
    const float c = capacitySizeFactor * getSampleRate() / referenceRate;
    const float d = getWorkingRate() / referenceRate;
    // The longest nominal line and the combs; past it a prime gap is far below 4096.
    const int combLength = scaledLength (combModDelay, getWorkingRate() * 0.001f);
    // 2032 is the longest nominal length in fitLines (nested2R). A longer one added there has to
    // be carried over here, or the prime table may end too early.
    const int longest = scaledLength (2032, c);
    primes.fill ((longest > combLength ? longest : combLength) + 4096);
    // Comes after the table is filled, because fitLines asks for prime lengths. With true it only
    // reserves memory and leaves the lengths in use alone.
    fitLines (c, d, true);
}

// Reserving and resizing share this one list, so the capacity is worked out from the same nominal
// lengths as the later sizes and the two can't drift apart.
void tankreverb_f::fitLines (float c, float d, bool reserveOnly)
{
    // Excursions of the tank all-passes follow the rate, not the room size.
    const int excursion = scaledLengthPrime (tankAllpassExcursion, d);
    fitLine (tankAllpassL1, reserveOnly, scaledLengthPrime (tankAllpassLengths[0], c), excursion);
    fitLine (tankAllpassL2, reserveOnly, scaledLengthPrime (tankAllpassLengths[1], c), excursion);
    fitLine (tankAllpassR1, reserveOnly, scaledLengthPrime (tankAllpassLengths[2], c), excursion);
    fitLine (tankAllpassR2, reserveOnly, scaledLengthPrime (tankAllpassLengths[3], c), excursion);

    fitLine (nested2L, reserveOnly, scaledLengthPrime (1944, c), scaledLengthPrime (612, c));
    fitLine (nested2R, reserveOnly, scaledLengthPrime (2032, c), scaledLengthPrime (368, c));
    fitLine (nested3L, reserveOnly, scaledLengthPrime (1212, c), scaledLengthPrime (121, c), scaledLengthPrime (816, c), scaledLengthPrime (1264, c));
    fitLine (nested3R, reserveOnly, scaledLengthPrime (1452, c), scaledLengthPrime (5, c), scaledLengthPrime (688, c), scaledLengthPrime (1340, c));

    fitLine (lineL1, reserveOnly, scaledLengthPrime (lineLengthsL[0], c));
    fitLine (lineL2, reserveOnly, scaledLengthPrime (lineLengthsL[1], c));
    fitLine (lineL3, reserveOnly, scaledLengthPrime (lineLengthsL[2], c));
    fitLine (lineL4, reserveOnly, scaledLengthPrime (lineLengthsL[3], c));
    fitLine (lineR1, reserveOnly, scaledLengthPrime (lineLengthsR[0], c));
    fitLine (lineR2, reserveOnly, scaledLengthPrime (lineLengthsR[1], c));
    fitLine (lineR3, reserveOnly, scaledLengthPrime (lineLengthsR[2], c));
    fitLine (lineR4, reserveOnly, scaledLengthPrime (lineLengthsR[3], c));
}

// Silences the signal state only: parameters, line lengths and gains stay as they are.
void tankreverb_f::clear()
{
    reverbbase_f::clear();

    dcCutL.clear();
    dcCutR.clear();
    inputLowpassL.clear();
    inputLowpassR.clear();
    loopLowpassL.clear();
    loopLowpassR.clear();
    lowBoostL.clear();
    lowBoostR.clear();
    outputFilterL.clear();
    outputFilterR.clear();

    lineL1.clear();
    lineL2.clear();
    lineL3.clear();
    lineL4.clear();
    lineR3.clear();
    lineR1.clear();
    lineR2.clear();
    lineR4.clear();
    tankAllpassL1.clear();
    tankAllpassL2.clear();
    tankAllpassR1.clear();
    tankAllpassR2.clear();
    nested2L.clear();
    nested2R.clear();
    nested3L.clear();
    nested3R.clear();

    // Both oscillators restart along with their smoothers, so a run after clear begins with the
    // same modulation each time.
    modLfo.resetPhase();
    combLfo.resetPhase();
    modSmoother.clear();
    combSmoother.clear();

    combL.clear();
    combR.clear();
}

void tankreverb_f::prepareReads (int count) noexcept
{
    prepareTankAllpasses (count);
    lineL1.prepareReads (count);
    lineR1.prepareReads (count);
    // These six lines are read at tap ages besides their normal output, so the ages are collected
    // for each line. lineL3 gets nominal 40 and 312, lineR3 gets 192 and 468, and the other four
    // get one age each.
    for (fifodelay_f tankreverb_f::*line : { &tankreverb_f::lineL2, &tankreverb_f::lineL3, &tankreverb_f::lineL4, &tankreverb_f::lineR2, &tankreverb_f::lineR3, &tankreverb_f::lineR4 })
    {
        // Sized for the case that every table entry names the same line, so n can't run past the
        // end however the table is rearranged.
        int ages[numPlainTapReads];
        int n = 0;
        for (const plainTapRead& r : plainTapReads)
            if (r.line == line)
                ages[n++] = outputTaps[r.index];
        (this->*line).prepareReads (count, tapAges (ages, n));
    }
    nested2L.prepareReads (count, {}, {});
    nested2R.prepareReads (count, {}, {});
    nested3L.prepareReads (count, {}, {}, {});
    nested3R.prepareReads (count, {}, {}, {});
}

void tankreverb_f::prepareTankAllpasses (int count) noexcept
{
    prepareDelayReads (count);
    combL.prepareReads (count);
    combR.prepareReads (count);
    tankAllpassL1.prepareReads (count);
    tankAllpassL2.prepareReads (count);
    tankAllpassR1.prepareReads (count);
    tankAllpassR2.prepareReads (count);
}

// Both inputs of a sample are read before either output is written, so the output buffers may be
// the input buffers. Filter, line and oscillator state carries over between calls, so a signal may
// be split into blocks of any size.
void tankreverb_f::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    prepareReads (count);

    for (int i = 0; i < count; ++i)
    {
        // The flushed inputs feed the dry path too.
        const float xL = flushNonNormal (inL[i]);
        const float xR = flushNonNormal (inR[i]);

        const float aL = inputLowpassL.process (dcCutL.process (xL));
        const float aR = inputLowpassR.process (dcCutR.process (xR));

        // Each half is fed by the other half's end, read before this sample's write.
        const float fbL = lineR4.front();
        const float fbR = lineL4.front();
        // The low-passed feedback is added on top of the full one, so lows return with loopGain x
        // (1 + share) and highs with about loopGain. With a loop gain of 0.487 and a share of 0.1
        // that is 0.536 against 0.487.
        const float uL = (lowBoostL.process (fbL) * lowBoostShare + fbL) * loopGain + aL;
        const float uR = (lowBoostR.process (fbR) * lowBoostShare + fbR) * loopGain + aR;

        // The smoother's gain at DC is not exactly 1 (1 + 4.6e-5 at 192 kHz), so
        // at full depth a slow sweep ends just outside [-1, 1], where a read
        // would leave its window; no depth the engine sets comes near.
        const float s = clampUnit (modLfo.next()) * modulationDepth;
        const float m = clampUnit (modSmoother.process (s));

        float vL = loopLowpassL.process (uL);
        vL = tankAllpassL1.processDecaying (vL, m);
        vL = lineL1.process (vL);
        // The sign alternates within a half and between the halves: when m is 0.5, L1 and R2 get
        // 0.5 while L2 and R1 get -0.5. One modulation source thus moves the four delays in
        // opposing pairs.
        vL = tankAllpassL2.processDecaying (vL, -m);

        float vR = loopLowpassR.process (uR);
        vR = tankAllpassR1.processDecaying (vR, -m);
        vR = lineR1.process (vR);
        vR = tankAllpassR2.processDecaying (vR, m);

        // The halves exchange nothing within a sample, since both feedback values were taken at
        // the top. Left and right stages may therefore be interleaved freely, but the order within
        // one half matters.
        vL = lineL2.process (vL);
        vL = nested2L.process (vL);
        vL = lineL3.process (vL);
        vL = nested3L.process (vL, m);
        // Only a write, because the oldest value of this line was already taken as fbR. It has to
        // come before the taps are read, as they count ages from this sample's write.
        writeLine (lineL4, vL);

        vR = lineR2.process (vR);
        vR = nested2R.process (vR);
        vR = lineR3.process (vR);
        vR = nested3R.process (vR, -m);
        writeLine (lineR4, vR);

        // Read once all lines hold this sample, so age 1, as for lineL2 at scale 1, is the value
        // just written.
        float v[numPlainTapReads];
        for (int k = 0; k < numPlainTapReads; ++k)
            v[k] = tap (this->*plainTapReads[k].line, outputTaps[plainTapReads[k].index]);
        // Differences in float, products and their sum in double.
        const auto tapL = static_cast<float> (0.938 * static_cast<double> (v[0]) + 0.438 * static_cast<double> (v[1] - v[2])
                                              + 0.125 * static_cast<double> (v[3]));
        // With taps within [-1, 1] either sum stays within 0.938 + 2 x 0.438 + 0.125 = 1.939, so
        // it can exceed full scale before the combs and the mix.
        const auto tapR = static_cast<float> (0.938 * static_cast<double> (v[4]) + 0.438 * static_cast<double> (v[5] - v[6])
                                              + 0.125 * static_cast<double> (v[7]));

        finishSample (tapL, tapR, xL, xR, outL + i, outR + i);
    }
}

void tankreverb_f::finishSpan (const spankernels_f& kernels,
                               const float* gain,
                               const float* negatedGain,
                               const float* tapL,
                               const float* tapR,
                               const float* dryL,
                               const float* dryR,
                               float* outL,
                               float* outR,
                               int count) noexcept
{
    // Keeps the six scratch buffers small and on the stack, whatever the count. A run of 150 is
    // done as 64, 64 and 22, and a count of zero does nothing.
    constexpr int chunk = 64;
    float combedL[chunk];
    float combedR[chunk];
    float wetL[chunk];
    float wetR[chunk];
    float delayedL[chunk];
    float delayedR[chunk];
    const float mix[] = { wetSame, wetCross, dry };
    // The mix array is passed by position, so this stops the build if the kernel's index constants
    // and the order above ever differ.
    static_assert (mixSame == 0 && mixCross == 1 && mixDry == 2);
    for (int done = 0; done < count; done += chunk)
    {
        const int n = count - done < chunk ? count - done : chunk;
        combL.feedForwardSpan (kernels, tapL + done, gain + done, combedL, n);
        combR.feedForwardSpan (kernels, tapR + done, negatedGain + done, combedR, n);
        // One loop, so that the two filters' recurrences overlap.
        for (int i = 0; i < n; ++i)
        {
            combedL[i] = outputFilterL.process (combedL[i]);
            combedR[i] = outputFilterR.process (combedR[i]);
        }

        // Each delay is read before the run is written, as the per-sample version does; writing
        // first would shift the ages and overwrite values still due. The run is handed over too,
        // since a delay of 10 samples in a run of 64 has to take 54 values from the run itself.
        wetDelayL.gather (combedL, wetDelayL.size, wetL, n);
        wetDelayL.writeSpan (combedL, n);
        wetDelayR.gather (combedR, wetDelayR.size, wetR, n);
        wetDelayR.writeSpan (combedR, n);
        dryDelayL.gather (dryL + done, dryDelayL.size, delayedL, n);
        dryDelayL.writeSpan (dryL + done, n);
        dryDelayR.gather (dryR + done, dryDelayR.size, delayedR, n);
        dryDelayR.writeSpan (dryR + done, n);

        // Outputs are written only after the dry input of this chunk has been stored, so dry and
        // output buffers may be the same.
        kernels.wetDryMix (wetL, wetR, delayedL, delayedR, mix, outL + done, outR + done, n);
    }
}

void tankreverb_f::updateDecayGains()
{
    // A larger room means longer lines and fewer passes per second, so the time is divided by the
    // size factor to lower the gain per pass. A time of zero gives a gain of 0 for a base below 1,
    // as the exponent becomes minus infinity.
    const float t1 = flushNonNormal (decayTime / getSizeFactor());
    const float t2 = flushNonNormal (decayTime * diffusionTimeScale / getSizeFactor());

    // The formula equals base^(1/t), so the base is the gain at t = 1. With the defaults and size
    // factor 1, 0.237^(1/2) is about 0.487.
    loopGain = decayGain (loopDecayBase, t1);
    // Inner serves every stage of the nested all-passes but the outermost; outer serves that one
    // and the first tank all-pass of each half; second serves the other tank all-pass. At t2 = 2
    // the defaults give about 0.968, 0.919 and 0.952.
    const float inner = decayGain (diffusionDecayBase1, t2);
    const float outer = decayGain (diffusionDecayBase2, t2);
    const float second = decayGain (diffusionDecayBase3, t2);

    nested2L.d1 = inner;
    nested2R.d1 = inner;
    nested3L.d1 = inner;
    nested3L.d2 = inner;
    nested3R.d1 = inner;
    nested3R.d2 = inner;

    tankAllpassL1.setDecay (outer);
    tankAllpassR1.setDecay (outer);
    nested2L.d2 = outer;
    nested2R.d2 = outer;
    nested3L.d3 = outer;
    nested3R.d3 = outer;

    tankAllpassL2.setDecay (second);
    tankAllpassR2.setDecay (second);

    // Has to stay last, because it reads the loop gain and all the decays set above.
    updateLowBoostShare();
}

// A decaying all-pass (d X - g) / (1 - g X) around an inner path X with
// |X| <= inner peaks on |X| = inner at X = -inner or +inner (-inner whenever
// d > g^2, as in every decaying setting).
float tankreverb_f::allpassPeakGain() const noexcept
{
    auto peak = [] (float d, float g, float inner)
    {
        const float a = std::abs (g);
        // With d = 0.919, g = 0.375 and a plain delay inside (inner = 1), opposed is 1.294 / 1.375
        // = 0.941 and aligned is 0.544 / 0.625 = 0.870, so the peak is 0.941.
        const float opposed = (d * inner + a) / (1.0f + a * inner);
        const float aligned = std::abs (d * inner - a) / (1.0f - a * inner);
        return opposed > aligned ? opposed : aligned;
    };
    // Both halves share every coefficient and decay, so the left one stands for both.
    const float first = peak (tankAllpassL1.decay, std::abs (loopDiffusion1) + coefficientJitter, 1.0f);
    // For a decay below 1 the opposed peak grows with the coefficient, so the jitter is added to
    // allow for the largest value the coefficient may reach while running.
    const float second = peak (tankAllpassL2.decay, std::abs (loopDiffusion2) + coefficientJitter, 1.0f);
    // Worked from the inside out: the peak of the inner stage is the inner path of the next. With
    // the defaults at t2 = 2 the inner stage peaks at about 0.975 and the whole at about 0.93.
    const float two = peak (nested2L.d2, nested2L.g2, peak (nested2L.d1, nested2L.g1, 1.0f));
    const float three = peak (nested3L.d3, nested3L.g3, peak (nested3L.d2, nested3L.g2, peak (nested3L.d1, nested3L.g1, 1.0f)));
    // The four all-passes run in series, so the product of their peaks is an upper bound even if
    // they peak at different frequencies.
    return first * second * two * three;
}

// Each half's gain is at most (1 + share) x loopGain x allpassPeakGain (the
// low-boost and damping low-passes do not exceed unity). Where lowBoostAmount
// would lift that past 1 the share is cut to exactly 1; below it nothing changes.
void tankreverb_f::updateLowBoostShare() noexcept
{
    lowBoostShare = lowBoostAmount;
    const float rest = loopGain * allpassPeakGain();
    if (lowBoostAmount > 0.0f && (1.0f + lowBoostAmount) * rest > 1.0f)
    {
        // Here rest is above zero, or the test would have failed, so the division holds. For rest
        // = 0.95 and an amount of 0.1 the product is 1.045 and the share drops to about 0.053;
        // once rest reaches 1 the share is 0.
        const float limit = 1.0f / rest - 1.0f;
        lowBoostShare = limit > 0.0f ? limit : 0.0f;
    }
}

// A longer time moves the gains towards 1: at size factor 1, going from 2 to 4 seconds lifts the
// default loop gain from about 0.487 to 0.698.
void tankreverb_f::setDecayTime (float seconds)
{
    decayTime = seconds;
    updateDecayGains();
}

// A base of 1 gives a loop gain of 1 at any finite, nonzero time, so only bases below 1 make the
// decay time count.
void tankreverb_f::setLoopDecayBase (float gain)
{
    loopDecayBase = gain;
    updateDecayGains();
}

void tankreverb_f::setDiffusionDecayBase1 (float gain)
{
    diffusionDecayBase1 = gain;
    updateDecayGains();
}

void tankreverb_f::setDiffusionDecayBase2 (float gain)
{
    diffusionDecayBase2 = gain;
    updateDecayGains();
}

void tankreverb_f::setDiffusionDecayBase3 (float gain)
{
    diffusionDecayBase3 = gain;
    updateDecayGains();
}

// Stretches the decay of the all-passes without touching the loop gain. A factor of 2 at 2 seconds
// gives t2 = 4, which raises the inner gain from about 0.968 to 0.984.
void tankreverb_f::setDiffusionTimeScale (float factor)
{
    diffusionTimeScale = factor;
    updateDecayGains();
}

void tankreverb_f::setDcCutFrequency (float hz)
{
    dcCutFrequency = clampFrequency (hz);
    dcCutL.setCutoff (dcCutFrequency, getWorkingRate());
    dcCutR.setCutoff (dcCutFrequency, getWorkingRate());
}

void tankreverb_f::setInputLowpass (float hz)
{
    inputLowpassFrequency = clampFrequency (hz);
    // The limit below Nyquist applies to the design only and isn't stored, so the frequency kept
    // in the field can take effect again at a higher rate.
    inputLowpassL.setLowpass (onepole_f::belowNyquist (inputLowpassFrequency, getWorkingRate()), getWorkingRate());
    inputLowpassR.setLowpass (onepole_f::belowNyquist (inputLowpassFrequency, getWorkingRate()), getWorkingRate());
}

void tankreverb_f::setLoopLowpass (float hz)
{
    loopLowpassFrequency = clampFrequency (hz);
    loopLowpassL.setLowpass (loopLowpassFrequency, getWorkingRate());
    loopLowpassR.setLowpass (loopLowpassFrequency, getWorkingRate());
}

void tankreverb_f::setOutputLowpass (float hz)
{
    // Caps the corner at 0.4 of the working rate, 19200 Hz at 48000. The capped value is what gets
    // stored, so after a rebuild at a low rate the reduced corner remains when the rate goes up
    // again.
    const double limit = static_cast<double> (getWorkingRate()) / 2.5;
    const float limited = static_cast<double> (hz) > limit ? static_cast<float> (limit) : hz;
    outputLowpassFrequency = clampFrequency (limited);
    designOutputFilters();
}

void tankreverb_f::setOutputLowpassBandwidth (float octaves)
{
    outputLowpassBandwidth = octaves < 0.0f ? 0.0f : octaves;
    designOutputFilters();
}

void tankreverb_f::setLowBoostFrequency (float hz)
{
    lowBoostFrequency = clampFrequency (hz);
    designLowBoostFilters();
}

void tankreverb_f::setLowBoostBandwidth (float octaves)
{
    // Zero is replaced by one octave here, whereas the output low-pass accepts a bandwidth of zero
    // and only raises negative ones to it.
    lowBoostBandwidth = octaves <= 0.0f ? 1.0f : octaves;
    designLowBoostFilters();
}

void tankreverb_f::setLowBoostAmount (float gain)
{
    // The requested amount is kept apart from the share in use, so a share that was cut returns to
    // it when the loop gain falls.
    lowBoostAmount = gain;
    updateLowBoostShare();
}

// Left and right must get the same coefficient, because allpassPeakGain looks at the left half
// only.
void tankreverb_f::setLoopDiffusion1 (float coefficient)
{
    loopDiffusion1 = coefficient;
    tankAllpassL1.setGain (coefficient);
    tankAllpassR1.setGain (coefficient);
    updateLowBoostShare();
}

void tankreverb_f::setLoopDiffusion2 (float coefficient)
{
    loopDiffusion2 = coefficient;
    tankAllpassL2.setGain (coefficient);
    tankAllpassR2.setGain (coefficient);
    updateLowBoostShare();
}

// Sets every nested stage except the outermost: one in the two-stage all-passes and two in the
// three-stage ones. setNestedDiffusion2 handles the outermost.
void tankreverb_f::setNestedDiffusion1 (float coefficient)
{
    nestedDiffusion1 = coefficient;
    nested2L.setG1 (coefficient);
    nested2R.setG1 (coefficient);
    nested3L.setG1 (coefficient);
    nested3L.setG2 (coefficient);
    nested3R.setG1 (coefficient);
    nested3R.setG2 (coefficient);
    updateLowBoostShare();
}

void tankreverb_f::setNestedDiffusion2 (float coefficient)
{
    nestedDiffusion2 = coefficient;
    nested2L.setG2 (coefficient);
    nested2R.setG2 (coefficient);
    nested3L.setG3 (coefficient);
    nested3R.setG3 (coefficient);
    updateLowBoostShare();
}

void tankreverb_f::setModulationRate (float hz)
{
    modulationRate = clampFrequency (hz);
    modLfo.setFrequency (modulationRate, getWorkingRate());
}

void tankreverb_f::setModulationSmoothing (float hz)
{
    modulationSmoothing = clampFrequency (hz);
    modSmoother.setLowpass (modulationSmoothing, getWorkingRate());
}

void tankreverb_f::setModulationDepth (float depth)
{
    // A depth above 1 would ask the tank all-passes for more than the excursion their lines are
    // sized for.
    modulationDepth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
}

void tankreverb_f::setCombModRate (float hz)
{
    combModRate = clampFrequency (hz);
    combLfo.setFrequency (combModRate, getWorkingRate());
}

void tankreverb_f::setCombModDelay (float ms)
{
    combModDelay = ms < 0.0f ? 0.0f : ms;
    // Milliseconds times samples per millisecond: 22 ms at 48000 Hz is 1056 samples before the fit
    // to a prime. The size factor plays no part, so the combs keep their time when the room
    // changes.
    const int n = scaledLengthPrime (combModDelay, getWorkingRate() * 0.001f);
    combL.resizeLazily (n);
    combR.resizeLazily (n);
}

void tankreverb_f::setCombModSmoothing (float hz)
{
    combModSmoothing = clampFrequency (hz);
    combSmoother.setLowpass (combModSmoothing, getWorkingRate());
}

void tankreverb_f::setCombModDepth (float depth)
{
    combModDepth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
}

void tankreverb_f::designOutputFilters()
{
    outputFilterL.setLowpassBandwidth (outputLowpassFrequency, outputLowpassBandwidth, getWorkingRate());
    outputFilterR.setLowpassBandwidth (outputLowpassFrequency, outputLowpassBandwidth, getWorkingRate());
}

void tankreverb_f::designLowBoostFilters()
{
    lowBoostL.setLowpassBandwidth (lowBoostFrequency, lowBoostBandwidth, getWorkingRate());
    lowBoostR.setLowpassBandwidth (lowBoostFrequency, lowBoostBandwidth, getWorkingRate());
}

// Order as the rebuild re-applies them: loop all-passes, then outer and inner
// nested coefficients.
void tankreverb_f::applyDiffusionCoefficients()
{
    // Each of these setters recomputes the low-boost share, and only the result of the last call
    // sees all four coefficients.
    setLoopDiffusion1 (loopDiffusion1);
    setLoopDiffusion2 (loopDiffusion2);
    setNestedDiffusion2 (nestedDiffusion2);
    setNestedDiffusion1 (nestedDiffusion1);
}
}
