/*
 * Generates stereo early reflections. Each input channel feeds its own tapped line; sumTaps adds
 * the weighted taps a block at a time, and process then mixes each side's sum with a delayed,
 * all-passed crossfeed from the other side, filters the result and adds the dry signal. Built-in
 * and custom taps both end in loadTaps, which converts seconds to samples, resizes the lines and
 * clears them. The filter setters keep their values in Hz so that rebuildForRate can redesign the
 * filters.
 */
#include "earlyreflections_f.h"

#include <iterator>

namespace velmora::reference::dsp
{
namespace
{
    // One reflection: left delay (s), right delay offset (s), left gain, right
    // gain offset. The right side is offset + left, added in float.
    struct tapRow
    {
        float delayS;
        float delayOffsetS;
        float gain;
        float gainOffset;
    };

    // With 18 rows this is the longest set, and loadTapSet sizes its local arrays from it, so no
    // other set may have more rows. In the fifth row the right side gets 0.027 + 0.002 = 0.029 s
    // and a gain of 0.38 - 0.08 = 0.30.
    constexpr tapRow tapSet0[] = {
        { 0.0043f, 0.001f, 0.841f, 0.001f },
        { 0.0215f, 0.001f, 0.504f, 0.002f },
        { 0.0225f, 0.001f, 0.491f, -0.002f },
        { 0.0268f, 0.001f, 0.379f, 0.003f },
        { 0.027f, 0.002f, 0.38f, -0.08f },
        { 0.0298f, -0.001f, 0.346f, 0.0f },
        { 0.0458f, 0.001f, 0.289f, 0.001f },
        { 0.0485f, -0.001f, 0.272f, -0.001f },
        { 0.0572f, 0.001f, 0.192f, 0.001f },
        { 0.0587f, -0.001f, 0.193f, -0.001f },
        { 0.0595f, -0.002f, 0.217f, 0.0f },
        { 0.0612f, 0.001f, 0.181f, 0.014f },
        { 0.0707f, -0.001f, 0.18f, 0.012f },
        { 0.0708f, 0.001f, 0.181f, -0.015f },
        { 0.0726f, 0.001f, 0.176f, 0.01f },
        { 0.0741f, 0.001f, 0.142f, -0.011f },
        { 0.0753f, 0.001f, 0.167f, 0.001f },
        { 0.0797f, 0.002f, 0.134f, -0.001f },
    };

    constexpr tapRow tapSet1[] = {
        { 0.0199f, 0.001f, 1.02f, 0.001f },
        { 0.0354f, 0.001f, 0.818f, 0.002f },
        { 0.0389f, 0.001f, 0.635f, -0.002f },
        { 0.0414f, 0.001f, 0.719f, 0.003f },
        { 0.0699f, 0.001f, 0.267f, -0.08f },
        { 0.0796f, 0.001f, 0.242f, 0.001f },
    };

    // Left delays deliberately out of order: the lines are sized from the longest.
    constexpr tapRow tapSet2[] = {
        { 0.009f, 0.0055f, 1.35f, 0.01f },
        { 0.0118f, -0.002f, -1.15f, -0.01f },
        { 0.0213f, -0.001f, -1.14f, 0.14f },
        { 0.0205f, 0.0025f, 1.15f, -0.01f },
    };

    // Room the lines keep beyond their longest tap. The tap sums rely on it: a
    // block of up to this many writes never reaches a sample still to be read.
    constexpr int lineMargin = 10;
    // With a longest tap of D samples the line has D + 10 slots, and a block of 10 reads back at
    // most D + 9 from the newest sample, which is the last slot.
    static_assert (earlyreflections_f::tapBlock <= lineMargin);

    // A negative or NaN delay would read outside the line.
    float nonNegative (float x) noexcept { return x >= 0.0f ? x : 0.0f; }

    // Writes the block's inputs into the line, then adds the taps one at a time
    // into the sums of all samples of the block. Every sum starts at 0 and takes
    // its taps in ascending order, so each result is bit-identical to summing
    // sample by sample; only the loop nesting differs, which lets the inner loop
    // run over contiguous memory. sumsReversed[j] belongs to sample n - 1 - j.
    template <int fixedCount>
    inline void sumTaps (tapdelay_f& line,
                         const float* in,
                         int runtimeCount,
                         const float* delays,
                         const float* gains,
                         int tapCount,
                         float* sumsReversed) noexcept
    {
        // A fixedCount above 0 makes n a compile-time constant, so the loops below have a known
        // length; 0 falls back to runtimeCount.
        const int n = fixedCount > 0 ? fixedCount : runtimeCount;

        // The whole block goes in before any tap is read, which is why lineMargin has to cover it.
        for (int i = 0; i < n; ++i)
            line.tapdelay_f::process (in[i]);

        const float* buffer = line.buffer;
        const int size = line.size;
        // Taken after the writes, since they move the index; older samples lie at higher
        // positions.
        const int newest = line.index;

        for (int j = 0; j < n; ++j)
            sumsReversed[j] = 0.0f;

        for (int k = 0; k < tapCount; ++k)
        {
            const float gain = gains[k];
            // The oldest sample of the block sits newest + n - 1 positions on.
            int first = newest + static_cast<int> (delays[k]);
            // newest and the delay are both below size, so their sum stays under 2 * size and one
            // subtraction brings it back.
            if (first >= size)
                first -= size;

            // True when all n reads fit without wrapping: in a line of 100 with n = 10, first = 90
            // reads 90 to 99, while 91 needs the other branch.
            if (first <= size - n)
            {
                const float* tap = buffer + first;
                for (int j = 0; j < n; ++j)
                    sumsReversed[j] += tap[j] * gain;
            }
            else
            {
                for (int j = 0; j < n; ++j)
                {
                    int q = first + j;
                    // With size 100 and first = 95, j = 5 gives 100, which wraps to 0.
                    if (q >= size)
                        q -= size; // one subtraction, not %: runs per reflection
                    sumsReversed[j] += buffer[q] * gain;
                }
            }
        }
    }
}

// Starts with tap set 0, a 20 kHz low-pass and a 4 Hz high-pass. width is assigned directly, so
// updateWetMix has to follow before process uses the mix gains.
earlyreflections_f::earlyreflections_f()
{
    setDry (0.8f);
    setWet (0.5f);
    width = 0.2f;
    updateWetMix();
    setCrossDelayMs (0.3f);
    setCrossAllpass (750.0f, 4.0f);
    setOutputAllpass (150.0f, 4.0f);
    loadTapSet (0);
    setOutputLowpass (20000.0f);
    setOutputHighpass (4.0f);
    clear();
}

earlyreflections_f::~earlyreflections_f()
{
    crossDelayLR.release();
    crossDelayRL.release();
}

// Any number other than 1 or 2 selects set 0. The choice is stored in tapSet so that
// rebuildForRate can load the same set at a new rate.
void earlyreflections_f::loadTapSet (int set)
{
    tapSet = (set == 1 || set == 2) ? set : 0;

    const tapRow* rows = tapSet0;
    int count = static_cast<int> (std::size (tapSet0));
    if (tapSet == 1)
    {
        rows = tapSet1;
        count = static_cast<int> (std::size (tapSet1));
    }
    else if (tapSet == 2)
    {
        rows = tapSet2;
        count = static_cast<int> (std::size (tapSet2));
    }

    // Splits the rows into the four parallel arrays loadTaps expects; only the first count entries
    // are filled and read.
    float delaysS[std::size (tapSet0)];
    float gains[std::size (tapSet0)];
    float delayOffsetsS[std::size (tapSet0)];
    float gainOffsets[std::size (tapSet0)];
    for (int k = 0; k < count; ++k)
    {
        delaysS[k] = rows[k].delayS;
        gains[k] = rows[k].gain;
        delayOffsetsS[k] = rows[k].delayOffsetS;
        gainOffsets[k] = rows[k].gainOffset;
    }

    loadTaps (delaysS, gains, delayOffsetsS, gainOffsets, count);
}

// The values are copied, so the caller keeps its arrays. tapSet stays unchanged and rebuildForRate
// loads that built-in set, so custom taps have to be loaded again after a rate change.
void earlyreflections_f::loadCustomTaps (const float* delaysS,
                                         const float* gains,
                                         const float* delayOffsetsS,
                                         const float* gainOffsets,
                                         int count)
{
    // Unusable input leaves the current taps in place.
    if (count < 1 || delaysS == nullptr || gains == nullptr || delayOffsetsS == nullptr || gainOffsets == nullptr)
        return;

    loadTaps (delaysS, gains, delayOffsetsS, gainOffsets, count);
}

// Rebuilds the four tap arrays and both lines for the current scaled rate. process holds raw
// pointers into these arrays while it runs, so the two must not overlap in time.
void earlyreflections_f::loadTaps (const float* delaysS,
                                   const float* gains,
                                   const float* delayOffsetsS,
                                   const float* gainOffsets,
                                   int count)
{
    tapGainL = std::make_unique<float[]> (static_cast<size_t> (count));
    tapGainR = std::make_unique<float[]> (static_cast<size_t> (count));
    tapDelayL = std::make_unique<float[]> (static_cast<size_t> (count));
    tapDelayR = std::make_unique<float[]> (static_cast<size_t> (count));
    tapCount = count;

    const float scaledRate = getScaledRate();
    float longestL = 0.0f;
    float longestR = 0.0f;

    for (int k = 0; k < count; ++k)
    {
        tapGainL[k] = gains[k];
        tapGainR[k] = gainOffsets[k] + gains[k];
        // Kept as float and truncated when read: at a scaled rate of 44100, 0.0043 s becomes
        // 189.63 and reads 189 samples back.
        tapDelayL[k] = nonNegative (scaledRate * delaysS[k]);
        tapDelayR[k] = nonNegative (scaledRate * (delayOffsetsS[k] + delaysS[k]));

        if (tapDelayL[k] > longestL)
            longestL = tapDelayL[k];
        if (tapDelayR[k] > longestR)
            longestR = tapDelayR[k];
    }

    // Truncated the same way as in sumTaps, so the longest tap fits. At a scaled rate of 44100,
    // set 0 needs 0.0797 s on the left, or 3514 samples, giving 3524 slots, and 0.0817 s on the
    // right, giving 3612.
    lineL.resize (static_cast<int> (longestL) + lineMargin);
    lineR.resize (static_cast<int> (longestR) + lineMargin);

    // Old samples would otherwise come out again at the new tap positions.
    clear();
}

// Every rate or size change reloads the taps and therefore silences the
// generator, whatever clearOnRateChange says.
void earlyreflections_f::rebuildForRate()
{
    // The base class runs first, so that everything below sees the rate state it leaves.
    reverbbase_f::rebuildForRate();

    setCrossDelayMs (0.3f);
    crossAllpassRL.setAllpass (crossAllpassHz, crossAllpassBw, sampleRate);
    crossAllpassLR.setAllpass (crossAllpassHz, crossAllpassBw, sampleRate);
    outAllpassL.setAllpass (outAllpassHz, outAllpassBw, sampleRate);
    outAllpassR.setAllpass (outAllpassHz, outAllpassBw, sampleRate);
    setOutputLowpass (lowpassHz);
    setOutputHighpass (highpassHz);

    // Tap delays are stored in samples, so they have to be derived again from seconds.
    loadTapSet (tapSet);
}

void earlyreflections_f::setOutputLowpass (float cutoffHz)
{
    // Negative and NaN cutoffs both fail the comparison and become 0.
    const float v = cutoffHz > 0.0f ? cutoffHz : 0.0f;
    const float nyquist = sampleRate * 0.5f;
    lowpassHz = v < nyquist ? v : nyquist;
    // lowpassHz may reach half the rate, but the filters get at most 0.49 of it: at 32000 Hz, a
    // request for 20000 is stored as 16000 and designed as 15680.
    lowpassL.setLowpass (onepole_f::belowNyquist (lowpassHz, sampleRate), sampleRate);
    lowpassR.setLowpass (onepole_f::belowNyquist (lowpassHz, sampleRate), sampleRate);
}

void earlyreflections_f::setOutputHighpass (float cutoffHz)
{
    const float v = cutoffHz > 0.0f ? cutoffHz : 0.0f;
    const float nyquist = sampleRate * 0.5f;
    highpassHz = v < nyquist ? v : nyquist;
    // No 0.49 cap here, so the design can go right up to half the rate.
    highpassL.setHighpass (highpassHz, sampleRate);
    highpassR.setHighpass (highpassHz, sampleRate);
}

// RL carries right into left and LR left into right; both share one design, remembered for
// rebuildForRate.
void earlyreflections_f::setCrossAllpass (float centreHz, float bandwidthOctaves)
{
    crossAllpassHz = centreHz;
    crossAllpassBw = bandwidthOctaves;
    crossAllpassRL.setAllpass (crossAllpassHz, crossAllpassBw, sampleRate);
    crossAllpassLR.setAllpass (crossAllpassHz, crossAllpassBw, sampleRate);
}

void earlyreflections_f::setOutputAllpass (float centreHz, float bandwidthOctaves)
{
    outAllpassHz = centreHz;
    outAllpassBw = bandwidthOctaves;
    outAllpassL.setAllpass (outAllpassHz, outAllpassBw, sampleRate);
    outAllpassR.setAllpass (outAllpassHz, outAllpassBw, sampleRate);
}

// A result below one sample leaves both delays as they are.
void earlyreflections_f::setCrossDelayMs (float delayMs)
{
    // Truncated to whole samples: 0.3 ms at 44100 Hz is 13.23, so 13.
    crossDelaySamples = static_cast<int> (delayMs * sampleRate / 1000.0f);
    crossDelayRL.resize (crossDelaySamples);
    crossDelayLR.resize (crossDelaySamples);
}

// The one-pole output filters keep their states.
void earlyreflections_f::clear()
{
    reverbbase_f::clear();
    lineL.clear();
    lineR.clear();
    crossDelayLR.clear();
    crossDelayRL.clear();
    crossAllpassRL.clear();
    outAllpassL.clear();
    crossAllpassLR.clear();
    outAllpassR.clear();
}

// Works in place: a block's inputs are in the lines before its first output is written, and xL and
// xR are read before either output of that sample. Without a positive count nothing is written.
void earlyreflections_f::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    if (count <= 0)
        return;

    const float dryGain = dry;
    const float same = wetSame;
    const float cross = wetCross;
    const float* gainsL = tapGainL.get();
    const float* gainsR = tapGainR.get();
    const float* delaysL = tapDelayL.get();
    const float* delaysR = tapDelayR.get();

    float sumsL[tapBlock];
    float sumsR[tapBlock];

    for (int start = 0; start < count; start += tapBlock)
    {
        // The last block may be shorter: with a tapBlock of 8, 20 samples would run as 8, 8 and 4.
        const int n = count - start < tapBlock ? count - start : tapBlock;

        // Full blocks use the fixed-length instantiation, a shorter remainder the one that takes
        // its length at run time. Both give the same sums.
        if (n == tapBlock)
        {
            sumTaps<tapBlock> (lineL, inL + start, n, delaysL, gainsL, tapCount, sumsL);
            sumTaps<tapBlock> (lineR, inR + start, n, delaysR, gainsR, tapCount, sumsR);
        }
        else
        {
            sumTaps<0> (lineL, inL + start, n, delaysL, gainsL, tapCount, sumsL);
            sumTaps<0> (lineR, inR + start, n, delaysR, gainsR, tapCount, sumsR);
        }

        for (int i = 0; i < n; ++i)
        {
            const float xL = inL[start + i];
            const float xR = inR[start + i];
            const float dryL = dryDelayL.process (xL) * dryGain;
            const float dryR = dryDelayR.process (xR) * dryGain;

            // Undoes the reversed order: in a block of 8, sample 0 takes sumsL[7].
            const float sL = wetDelayL.process (sumsL[n - 1 - i]);
            const float sR = wetDelayR.process (sumsR[n - 1 - i]);

            // The crossfeed takes the right side's reflections plus its direct input, so the left
            // output also carries the right signal itself.
            const float c = crossDelayRL.process (sR + xR);
            const float a = crossAllpassRL.process (c);
            // same weighs a side's own reflections, cross the feed from the other side. The dry
            // path joins after the filters, so they do not colour it.
            const float u = outAllpassL.process (sL * same + a * cross);
            const float wL = lowpassL.process (highpassL.process (u));
            outL[start + i] = dryL + wL;

            // Mirror image of the path above, fed from the left side.
            const float c2 = crossDelayLR.process (sL + xL);
            const float a2 = crossAllpassLR.process (c2);
            const float u2 = outAllpassR.process (a2 * cross + sR * same);
            const float wR = lowpassR.process (highpassR.process (u2));
            outR[start + i] = dryR + wR;
        }
    }
}
}
