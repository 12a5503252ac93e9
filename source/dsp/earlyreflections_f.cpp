#include "earlyreflections_f.h"

#include "silence_f.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <xmmintrin.h>

namespace velmora::dsp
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

namespace
{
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
    static_assert (earlyreflections_f::tapBlock <= lineMargin);

    // Both sides' filter chains as two lanes of one vector (the other two
    // idle at 0): per lane the operations of biquadfilter_f::process and
    // onepole_f::process, in their order.
    typedef float lanes4 __attribute__ ((vector_size (16)));
    typedef std::int32_t bits4 __attribute__ ((vector_size (16)));

    // flushNonNormal as compares. Under denormals-are-zero a subnormal would
    // compare equal to 0 and stay; only arithmetic results, which flush-to-
    // zero never leaves subnormal, pass through here.
    // Nearly always every lane passes: a predicted branch on that keeps the
    // test off the filters' loop-carried chains.
    inline lanes4 flushed (lanes4 x) noexcept
    {
        const bits4 bits = (bits4) x;
        const lanes4 a = (lanes4) (bits & 0x7fffffff);
        const bits4 keep = ((a >= FLT_MIN) & (a <= FLT_MAX)) | (x == 0.0f);
        if (__builtin_expect (_mm_movemask_ps ((__m128) keep) == 0xf, 1))
            return x;
        return (lanes4) (bits & keep);
    }

    // Lane k of `chosen` where lanes[k] is set, of `other` elsewhere.
    inline lanes4 pick (bits4 lanes, lanes4 chosen, lanes4 other) noexcept { return (lanes4) (((bits4) chosen & lanes) | ((bits4) other & ~lanes)); }

    constexpr bits4 lowerLanes { -1, -1, 0, 0 };
    constexpr bits4 upperLanes { 0, 0, -1, -1 };

    struct biquadLanes
    {
        lanes4 a1, a2, b0, b1, b2, x1, x2, y1, y2;

        // Lanes 0 to 3: f0, f1, f2, f3.
        biquadLanes (const biquadfilter_f& f0, const biquadfilter_f& f1, const biquadfilter_f& f2, const biquadfilter_f& f3) noexcept
            : a1 { f0.a1, f1.a1, f2.a1, f3.a1 }, a2 { f0.a2, f1.a2, f2.a2, f3.a2 }, b0 { f0.b0, f1.b0, f2.b0, f3.b0 }, b1 { f0.b1, f1.b1, f2.b1, f3.b1 }, b2 { f0.b2, f1.b2, f2.b2, f3.b2 }, x1 { f0.x1, f1.x1, f2.x1, f3.x1 }, x2 { f0.x2, f1.x2, f2.x2, f3.x2 }, y1 { f0.y1, f1.y1, f2.y1, f3.y1 }, y2 { f0.y2, f1.y2, f2.y2, f3.y2 }
        {
        }

        lanes4 process (lanes4 x) noexcept
        {
            lanes4 y = (b1 * x1 + b2 * x2) + b0 * x - (a2 * y2 + a1 * y1);
            y = flushed (y);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        // The states of the lanes set in `lanes` back to what `before` held.
        void restore (const biquadLanes& before, bits4 lanes) noexcept
        {
            x1 = pick (lanes, before.x1, x1);
            x2 = pick (lanes, before.x2, x2);
            y1 = pick (lanes, before.y1, y1);
            y2 = pick (lanes, before.y2, y2);
        }

        void storeInto (biquadfilter_f& f0, biquadfilter_f& f1, biquadfilter_f& f2, biquadfilter_f& f3) const noexcept
        {
            biquadfilter_f* const f[] = { &f0, &f1, &f2, &f3 };
            for (int k = 0; k < 4; ++k)
            {
                f[k]->x1 = x1[k];
                f[k]->x2 = x2[k];
                f[k]->y1 = y1[k];
                f[k]->y2 = y2[k];
            }
        }
    };

    struct onepoleLanes
    {
        lanes4 a2, b1, b2, state;

        onepoleLanes (const onepole_f& f0, const onepole_f& f1, const onepole_f& f2, const onepole_f& f3) noexcept
            : a2 { f0.a2, f1.a2, f2.a2, f3.a2 }, b1 { f0.b1, f1.b1, f2.b1, f3.b1 }, b2 { f0.b2, f1.b2, f2.b2, f3.b2 }, state { f0.state, f1.state, f2.state, f3.state }
        {
        }

        lanes4 process (lanes4 x) noexcept
        {
            const lanes4 y = flushed (b1 * x + state);
            state = flushed (b2 * x + a2 * y);
            return y;
        }

        void restore (const onepoleLanes& before, bits4 lanes) noexcept { state = pick (lanes, before.state, state); }

        void storeInto (onepole_f& f0, onepole_f& f1, onepole_f& f2, onepole_f& f3) const noexcept
        {
            f0.state = state[0];
            f1.state = state[1];
            f2.state = state[2];
            f3.state = state[3];
        }
    };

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
        const int n = fixedCount > 0 ? fixedCount : runtimeCount;

        for (int i = 0; i < n; ++i)
            line.tapdelay_f::process (in[i]);

        const float* buffer = line.buffer;
        const int size = line.size;
        const int newest = line.index;

        // In a local array, which no line can alias, so both sides' loops widen.
        float sums[earlyreflections_f::tapBlock];
        for (int j = 0; j < n; ++j)
            sums[j] = 0.0f;

        for (int k = 0; k < tapCount; ++k)
        {
            const float gain = gains[k];
            // The oldest sample of the block sits newest + n - 1 positions on.
            int first = newest + static_cast<int> (delays[k]);
            if (first >= size)
                first -= size;

            if (first <= size - n)
            {
                const float* tap = buffer + first;
                for (int j = 0; j < n; ++j)
                    sums[j] += tap[j] * gain;
            }
            else
            {
                for (int j = 0; j < n; ++j)
                {
                    int q = first + j;
                    if (q >= size)
                        q -= size; // one subtraction, not %: runs per reflection
                    sums[j] += buffer[q] * gain;
                }
            }
        }
        for (int j = 0; j < n; ++j)
            sumsReversed[j] = sums[j];
    }
}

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

const tapRow* earlyreflections_f::builtInRows (int set, int& count) noexcept
{
    if (set == 1)
    {
        count = static_cast<int> (std::size (tapSet1));
        return tapSet1;
    }
    if (set == 2)
    {
        count = static_cast<int> (std::size (tapSet2));
        return tapSet2;
    }
    count = static_cast<int> (std::size (tapSet0));
    return tapSet0;
}

void earlyreflections_f::loadTapSet (int set)
{
    tapSet = (set == 1 || set == 2) ? set : 0;

    int count = 0;
    const tapRow* rows = builtInRows (tapSet, count);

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

void earlyreflections_f::loadCustomTaps (const float* delaysS,
                                         const float* gains,
                                         const float* delayOffsetsS,
                                         const float* gainOffsets,
                                         int count)
{
    if (count < 1 || delaysS == nullptr || gains == nullptr || delayOffsetsS == nullptr || gainOffsets == nullptr)
        return;

    loadTaps (delaysS, gains, delayOffsetsS, gainOffsets, count);
}

void earlyreflections_f::loadTaps (const float* delaysS,
                                   const float* gains,
                                   const float* delayOffsetsS,
                                   const float* gainOffsets,
                                   int count)
{
    // Built-in sets fit the arrays the first load makes: a rebuild allocates nothing.
    if (count > tapCapacity)
    {
        const int n = count > static_cast<int> (std::size (tapSet0)) ? count : static_cast<int> (std::size (tapSet0));
        tapGainL = std::make_unique<float[]> (static_cast<size_t> (n));
        tapGainR = std::make_unique<float[]> (static_cast<size_t> (n));
        tapDelayL = std::make_unique<float[]> (static_cast<size_t> (n));
        tapDelayR = std::make_unique<float[]> (static_cast<size_t> (n));
        tapCapacity = n;
    }
    tapCount = count;

    const float scaledRate = getScaledRate();
    float longestL = 0.0f;
    float longestR = 0.0f;

    // Through plain pointers: unique_ptr's [] takes an unsigned index.
    float* const gainL = tapGainL.get();
    float* const gainR = tapGainR.get();
    float* const delayL = tapDelayL.get();
    float* const delayR = tapDelayR.get();
    for (int k = 0; k < count; ++k)
    {
        gainL[k] = gains[k];
        gainR[k] = gainOffsets[k] + gains[k];
        delayL[k] = nonNegative (scaledRate * delaysS[k]);
        delayR[k] = nonNegative (scaledRate * (delayOffsetsS[k] + delaysS[k]));

        if (delayL[k] > longestL)
            longestL = delayL[k];
        if (delayR[k] > longestR)
            longestR = delayR[k];
    }

    // Silent from here on; the lines are zeroed as the taps reach them.
    lineL.resizeSilentLazily (static_cast<int> (longestL) + lineMargin);
    lineR.resizeSilentLazily (static_cast<int> (longestR) + lineMargin);
    clearAllButTapLines();
}

// Every rate or size change reloads the taps and therefore silences the
// generator, whatever clearOnRateChange says.
void earlyreflections_f::rebuildForRate()
{
    reverbbase_f::rebuildForRate();

    setCrossDelayMs (0.3f);
    crossAllpassRL.setAllpass (crossAllpassHz, crossAllpassBw, sampleRate);
    crossAllpassLR.setAllpass (crossAllpassHz, crossAllpassBw, sampleRate);
    outAllpassL.setAllpass (outAllpassHz, outAllpassBw, sampleRate);
    outAllpassR.setAllpass (outAllpassHz, outAllpassBw, sampleRate);
    setOutputLowpass (lowpassHz);
    setOutputHighpass (highpassHz);

    loadTapSet (tapSet);
}

// The built-in set's longest delays at the largest size factor; a custom set
// longer than those allocates when it is loaded.
void earlyreflections_f::reserveForRate()
{
    reverbbase_f::reserveForRate();

    int count = 0;
    const tapRow* rows = builtInRows (tapSet, count);
    const float scaledRate = capacitySizeFactor * getSampleRate();
    float longestL = 0.0f;
    float longestR = 0.0f;
    for (int k = 0; k < count; ++k)
    {
        const float l = nonNegative (scaledRate * rows[k].delayS);
        const float r = nonNegative (scaledRate * (rows[k].delayOffsetS + rows[k].delayS));
        longestL = l > longestL ? l : longestL;
        longestR = r > longestR ? r : longestR;
    }
    lineL.reserve (static_cast<int> (longestL) + lineMargin);
    lineR.reserve (static_cast<int> (longestR) + lineMargin);
}

void earlyreflections_f::setOutputLowpass (float cutoffHz)
{
    const float v = cutoffHz > 0.0f ? cutoffHz : 0.0f;
    const float nyquist = sampleRate * 0.5f;
    lowpassHz = v < nyquist ? v : nyquist;
    lowpassL.setLowpass (onepole_f::belowNyquist (lowpassHz, sampleRate), sampleRate);
    lowpassR.setLowpass (onepole_f::belowNyquist (lowpassHz, sampleRate), sampleRate);
}

void earlyreflections_f::setOutputHighpass (float cutoffHz)
{
    const float v = cutoffHz > 0.0f ? cutoffHz : 0.0f;
    const float nyquist = sampleRate * 0.5f;
    highpassHz = v < nyquist ? v : nyquist;
    highpassL.setHighpass (highpassHz, sampleRate);
    highpassR.setHighpass (highpassHz, sampleRate);
}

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
    crossDelaySamples = static_cast<int> (delayMs * sampleRate / 1000.0f);
    crossDelayRL.resize (crossDelaySamples);
    crossDelayLR.resize (crossDelaySamples);
}

// The one-pole output filters keep their states.
void earlyreflections_f::clear()
{
    clearAllButTapLines();
    lineL.clear();
    lineR.clear();
}

void earlyreflections_f::clearAllButTapLines()
{
    reverbbase_f::clear();
    crossDelayLR.clear();
    crossDelayRL.clear();
    crossAllpassRL.clear();
    outAllpassL.clear();
    crossAllpassLR.clear();
    outAllpassR.clear();
}

// Once every line and filter holds exact +0, +0 input leaves them so and the
// output is a constant: the idle path only moves the positions.
void earlyreflections_f::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    using namespace silence;
    // Before any path below runs the samples, resting ones included: the lazy
    // restarts count them.
    lineL.prepareReads (count, tapDelayL.get(), tapCount);
    lineR.prepareReads (count, tapDelayR.get(), tapCount);
    prepareDelayReads (count);

    int start = 0;
    while (start < count)
    {
        // A resize ends the rest: the resting writes follow the lines as they were.
        if (resting && lineShape() != restingShape)
            resting = false;

        if (resting)
        {
            const int quiet = leadingZeros (inL + start, inR + start, count - start);
            rest (outL + start, outR + start, quiet);
            start += quiet;
            if (start < count)
                resting = false;
            continue;
        }

        // Up to the next check, so a long block cannot hide a quiet stretch.
        const int left = count - start;
        const int n = left < silence::quietCheckInterval ? left : silence::quietCheckInterval;
        processSamples (inL + start, inR + start, outL + start, outR + start, n);

        noteQuiet (inL + start, inR + start, outL + start, outR + start, n);
        start += n;
    }
}

void earlyreflections_f::noteQuiet (const float* inL, const float* inR, const float* outL, const float* outR, int count)
{
    using namespace silence;
    const bool quiet = allPositiveZero (inL, count) && allPositiveZero (inR, count) && allBelow (outL, count, quietFloor)
                       && allBelow (outR, count, quietFloor);
    if (watch.note (
            quiet,
            [this]
            { return lineShape(); },
            [this] (int k)
            { return ringAt (k); },
            numRings,
            count)
        && ! holdRest
        && statesBelowFloor())
        beginRest();
}

// What is left below the floor is dropped: the filters now, the lines as the
// resting writes go round them.
void earlyreflections_f::beginRest() noexcept
{
    for (biquadfilter_f* f : { &crossAllpassRL, &outAllpassL, &crossAllpassLR, &outAllpassR })
        f->clear();
    for (onepole_f* f : { &lowpassL, &lowpassR, &highpassL, &highpassR })
        f->clear();
    resting = true;
    ++restsBegun;
    restingShape = lineShape();
    for (int k = 0; k < numRings; ++k)
        restingStale[k] = ringAt (k).length;
}

void earlyreflections_f::rest (float* outL, float* outR, int count)
{
    using silence::advance;
    using silence::backward;
    if (count <= 0)
        return;

    // The tap lines write backwards: the next count writes land just below index.
    int* stale = restingStale;
    for (tapdelay_f* line : { &lineL, &lineR })
    {
        const int fresh = count < *stale ? count : *stale;
        if (fresh > 0 && line->size > 0)
        {
            zeroCircular (line->buffer, line->size, backward (line->index, fresh, line->size), 0, fresh);
            *stale -= fresh;
        }
        line->index = backward (line->index, count, line->size);
        ++stale;
    }
    for (fifodelay_f* line : restLines())
        advance (*line, count, *stale++);

    // The dry term plus a +0 wet term, as a sample of +0 input forms them.
    const float out = 0.0f * dry + 0.0f;
    for (int i = 0; i < count; ++i)
    {
        outL[i] = out;
        outR[i] = out;
    }
}

bool earlyreflections_f::statesBelowFloor() const noexcept
{
    using silence::belowFloor;
    for (const biquadfilter_f* f : { &crossAllpassRL, &outAllpassL, &crossAllpassLR, &outAllpassR })
        if (! belowFloor (*f))
            return false;
    for (const onepole_f* f : { &lowpassL, &lowpassR, &highpassL, &highpassR })
        if (! belowFloor (*f))
            return false;
    return true;
}

silence::ring earlyreflections_f::ringAt (int k) const noexcept
{
    if (k < 2)
        return silence::whole (k == 0 ? lineL.buffer : lineR.buffer, k == 0 ? lineL.size : lineR.size);
    return silence::lineOf (*restLines()[(size_t) (k - 2)]);
}

std::uintptr_t earlyreflections_f::lineShape() const noexcept
{
    std::uintptr_t shape = reinterpret_cast<std::uintptr_t> (lineL.buffer) * 31u + static_cast<std::uintptr_t> (lineL.size);
    shape = shape * 31u + reinterpret_cast<std::uintptr_t> (lineR.buffer) + static_cast<std::uintptr_t> (lineR.size);
    for (const fifodelay_f* line : restLines())
        shape = shape * 31u + reinterpret_cast<std::uintptr_t> (line->buffer) + static_cast<std::uintptr_t> (line->size);
    return shape;
}

// Stage by stage over runs of spanLength samples: the tap sums, then the
// predelays and cross delays as copies out of and into their rings, then the
// filters' recurrences sample by sample with their states in locals. Every
// sample takes the operations of the per-sample form, in its order.
void earlyreflections_f::processSamples (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    for (int start = 0; start < count; start += spanLength)
    {
        const int n = count - start < spanLength ? count - start : spanLength;
        processSpan (inL + start, inR + start, outL + start, outR + start, n);
    }
}

void earlyreflections_f::processSpan (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    if (count < 1)
        return;
    const float* gainsL = tapGainL.get();
    const float* gainsR = tapGainR.get();
    const float* delaysL = tapDelayL.get();
    const float* delaysR = tapDelayR.get();

    float sumsL[spanLength];
    float sumsR[spanLength];
    float reversedL[tapBlock];
    float reversedR[tapBlock];
    for (int start = 0; start < count; start += tapBlock)
    {
        const int n = count - start < tapBlock ? count - start : tapBlock;
        if (n == tapBlock)
        {
            sumTaps<tapBlock> (lineL, inL + start, n, delaysL, gainsL, tapCount, reversedL);
            sumTaps<tapBlock> (lineR, inR + start, n, delaysR, gainsR, tapCount, reversedR);
        }
        else
        {
            sumTaps<0> (lineL, inL + start, n, delaysL, gainsL, tapCount, reversedL);
            sumTaps<0> (lineR, inR + start, n, delaysR, gainsR, tapCount, reversedR);
        }
        for (int i = 0; i < n; ++i)
        {
            sumsL[start + i] = reversedL[n - 1 - i];
            sumsR[start + i] = reversedR[n - 1 - i];
        }
    }

    // fifodelay_f::process over the run: what the line returns, then the writes.
    const auto delay = [count] (fifodelay_f& line, const float* in, float* out)
    {
        line.gather (in, line.size, out, count);
        line.writeSpan (in, count);
    };
    float dryL[spanLength];
    float dryR[spanLength];
    float wetL[spanLength];
    float wetR[spanLength];
    delay (dryDelayL, inL, dryL);
    delay (dryDelayR, inR, dryR);
    delay (wetDelayL, sumsL, wetL);
    delay (wetDelayR, sumsR, wetR);

    // The cross delays take each side's wet sum plus its input; sums* are
    // free again.
    float* const crossInL = sumsL;
    float* const crossInR = sumsR;
    for (int i = 0; i < count; ++i)
    {
        crossInL[i] = wetL[i] + inL[i];
        crossInR[i] = wetR[i] + inR[i];
    }
    float crossRL[spanLength];
    float crossLR[spanLength];
    delay (crossDelayRL, crossInR, crossRL);
    delay (crossDelayLR, crossInL, crossLR);

    // Per side: the cross all-pass from the other side, the output all-pass
    // on wet * same + crossed * cross (the right side forms crossed * cross +
    // wet * same, the same sum), high-pass, low-pass, plus the dry term. Four
    // filters in series would make one long chain per sample; instead each
    // runs one sample behind the one before it, two of them as the halves of
    // one vector (left and right in lanes 0 and 1, the later filter in lanes
    // 2 and 3), so a pass holds independent recurrences the processor
    // overlaps. Pass p runs the cross all-passes at sample p, the output
    // all-passes at p - 1, the high-passes at p - 2 and the low-passes at
    // p - 3; where a filter has no sample in a pass its state is put back.
    const float dryGain = dry;
    const float same = wetSame;
    const float cross = wetCross;
    biquadLanes allpasses (crossAllpassRL, crossAllpassLR, outAllpassL, outAllpassR);
    onepoleLanes filters (highpassL, highpassR, lowpassL, lowpassR);
    // What the last pass gave: the cross all-passes' and output all-passes'
    // outputs, the high-passes' and low-passes'.
    lanes4 passed {};
    lanes4 filtered {};
    for (int p = 0; p < count + 3; ++p)
    {
        // The high-passes take the output all-passes' sample p - 2, the
        // low-passes the high-passes' p - 3, both from the last pass.
        if (p >= 2)
        {
            const bool partial = p == 2 || p >= count + 2;
            const onepoleLanes before = filters;
            filtered = filters.process (__builtin_shufflevector (passed, filtered, 2, 3, 4, 5));
            if (partial)
                filters.restore (before, p == 2 ? upperLanes : lowerLanes);
            if (p >= 3)
            {
                const int j = p - 3;
                outL[j] = dryL[j] * dryGain + filtered[2];
                outR[j] = dryR[j] * dryGain + filtered[3];
            }
        }
        if (p <= count)
        {
            const bool first = p < count;
            const bool second = p > 0;
            const lanes4 in { first ? crossRL[p] : 0.0f, first ? crossLR[p] : 0.0f, 0.0f, 0.0f };
            const lanes4 wetIn { second ? wetL[p - 1] : 0.0f, second ? wetR[p - 1] : 0.0f, 0.0f, 0.0f };
            const lanes4 mixed = wetIn * same + passed * cross;
            const biquadLanes before = allpasses;
            passed = allpasses.process (__builtin_shufflevector (in, mixed, 0, 1, 4, 5));
            if (! first || ! second)
                allpasses.restore (before, first ? upperLanes : lowerLanes);
        }
    }
    allpasses.storeInto (crossAllpassRL, crossAllpassLR, outAllpassL, outAllpassR);
    filters.storeInto (highpassL, highpassR, lowpassL, lowpassR);
}
}
