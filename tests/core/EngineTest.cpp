/*
 * Checks the reverb engine's defaults, block handling, mixing and parameter conversions, first on
 * a bare ReverbEngine and then through ReverbAudioProcessor. Levels, filters and rates reach the
 * engine's fields as soon as they are set, while room sizes and predelay are held as pending until
 * the next process call, so many tests run a block of zero samples before reading the result.
 * Signals come from fixed seeds, and engines that must agree are compared sample by sample with
 * exact equality. The tests read the engine's own fields and its work channels, which keep the
 * last slice after a call.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ReverbEngine.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Signal = std::vector<float>;

// The two output channels of one run, each as long as the input it came from.
struct Stereo
{
    Signal left, right;
};

// Silence with one sample set to height. The index is not checked, so at must lie in 0..length -
// 1.
Signal impulse (int length, int at = 0, float height = 1.0f)
{
    Signal s ((size_t) length, 0.0f);
    s[(size_t) at] = height;
    return s;
}

// Deterministic noise, so every run and every engine sees the same input.
Signal noise (int length, unsigned seed)
{
    Signal s ((size_t) length);
    for (auto& x : s)
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each platform with
        // 32-bit unsigned.
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 23 bits, 0..8388607; subtracting 4194304 centres them, and the division
        // and the half bring them to -0.5 up to just below 0.5. For example, 6291456 becomes
        // 2097152 / 4194304 * 0.5 = 0.25. Integers of this size fit a float exactly, so nothing is
        // rounded.
        x = (float) ((int) (seed >> 9) - (1 << 22)) / (float) (1 << 22) * 0.5f;
    }
    return s;
}

// A prepared engine on the heap (its work buffers are large) at 48 kHz.
std::unique_ptr<ReverbEngine> makeEngine()
{
    auto e = std::make_unique<ReverbEngine>();
    // A new engine's reverberators stand at 44.1 kHz; the delay lengths expected below, such as
    // 960 samples for 20 ms, hold only after this call.
    e->setSampleRate (48000.0f);
    return e;
}

// Separate output buffers, in blocks of blockSize.
Stereo run (ReverbEngine& e, const Signal& inL, const Signal& inR, int blockSize)
{
    // The block count follows the left input alone, so inR must be at least as long as inL.
    Stereo out { Signal (inL.size()), Signal (inR.size()) };
    const int total = (int) inL.size();
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block takes what remains: 6000 samples in blocks of 1300 run as four full
        // blocks and one of 800.
        const int n = std::min (blockSize, total - start);
        e.process (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

// Sum of squares from index from to the end, used to tell a sounding tail from silence. A start at
// or past the end gives 0.
double energy (const Signal& s, size_t from = 0)
{
    // Both the products and the sum are double, so the tiny squares of a fading tail are not lost
    // beside larger ones.
    double sum = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        sum += (double) s[i] * s[i];
    return sum;
}

// Exact equality, no tolerance. A failed ASSERT leaves only this helper, at the first differing
// sample, and the calling test goes on to its next check.
void expectSame (const Signal& a, const Signal& b, const char* what)
{
    ASSERT_EQ (a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << what << " differs at sample " << i;
}

TEST (Engine, FixedConfigurationAndDefaults)
{
    // Neither prepared nor run, so the values are those the constructor leaves, at 44.1 kHz.
    ReverbEngine e;
    const auto& early = e.early;
    const auto& late = e.late;

    // The reverberators put out wet signal only; the dry share is added once, in the engine's own
    // mix.
    EXPECT_EQ (early.getDry(), 0.0f);
    EXPECT_EQ (early.getWet(), 1.0f);
    EXPECT_EQ (early.tapSet, 0);
    EXPECT_EQ (early.tapCount, 18);
    EXPECT_EQ (early.outAllpassHz, 150.0f);
    EXPECT_EQ (early.outAllpassBw, 4.0f);
    EXPECT_EQ (early.crossAllpassHz, 750.0f);
    EXPECT_EQ (early.crossAllpassBw, 4.0f);
    EXPECT_EQ (early.crossDelaySamples, 13); // 0.3 ms at 44.1 kHz
    EXPECT_FALSE (early.getClearOnRateChange());
    EXPECT_EQ (early.highpassHz, 4.0f);
    EXPECT_EQ (early.getPredelaySamples(), 0);
    EXPECT_EQ (early.getSampleRate(), 44100.0f);

    EXPECT_EQ (late.getDry(), 0.0f);
    EXPECT_EQ (late.getWet(), 1.0f);
    EXPECT_EQ (late.loopAllpassFrequency, 150.0f);
    EXPECT_EQ (late.loopAllpassBandwidth, 4.0f);
    EXPECT_EQ (late.lowBoostAmount, 0.1f);
    EXPECT_EQ (late.lowBoostFrequency, 500.0f);
    EXPECT_EQ (late.lowBoostBandwidth, 2.0f);
    EXPECT_EQ (late.crossFeed, 0.4f);
    EXPECT_EQ (late.dcCutFrequency, 5.0f);
    EXPECT_EQ (late.loopDecayBase, 0.237f);
    EXPECT_EQ (late.diffusionDecayBase1, 0.938f);
    EXPECT_EQ (late.diffusionDecayBase2, 0.844f);
    EXPECT_EQ (late.diffusionDecayBase3, 0.906f);
    EXPECT_EQ (late.diffusionTimeScale, 1.0f);
    EXPECT_EQ (late.loopDiffusion1, 0.375f);
    EXPECT_EQ (late.loopDiffusion2, 0.312f);
    EXPECT_EQ (late.nestedDiffusion2, 0.406f);
    EXPECT_EQ (late.nestedDiffusion1, 0.25f);
    EXPECT_EQ (late.noiseToModulation, 0.09f);
    EXPECT_EQ (late.noiseToCoefficient, 0.06f);
    EXPECT_FALSE (late.getClearOnRateChange());
    EXPECT_EQ (late.inputLowpassFrequency, 20000.0f);
    EXPECT_EQ (late.outputLowpassBandwidth, 2.0f);
    EXPECT_EQ (late.getReverbType(), 2);
    EXPECT_EQ (late.combModDelay, 22.0f);
    EXPECT_EQ (late.modulationSmoothing, 20.0f);
    EXPECT_EQ (late.combModSmoothing, 12.0f);
    EXPECT_EQ (late.getSampleRate(), 44100.0f);

    // Parameter defaults: the immediate ones are in place ...
    EXPECT_FLOAT_EQ (e.dryLevel, 0.8f);
    EXPECT_FLOAT_EQ (e.earlyLevel, 0.1f);
    EXPECT_FLOAT_EQ (e.earlySendLevel, 0.2f);
    EXPECT_FLOAT_EQ (e.lateLevel, 0.2f);
    // Width runs from -1 to 1 as percent / 50 - 1, so 1 stands for 100 %.
    EXPECT_EQ (early.getWidth(), 1.0f);
    EXPECT_EQ (late.getWidth(), 1.0f);
    EXPECT_EQ (early.lowpassHz, 16000.0f);
    EXPECT_EQ (late.loopLowpassFrequency, 14000.0f);
    EXPECT_EQ (late.outputLowpassFrequency, 14000.0f);
    // Diffusion is the percentage divided by 105, so 50 here means 50 %, and even 100 % stays
    // below 1.
    EXPECT_EQ (late.inputDiffusion, 50.0f / 105.0f);
    EXPECT_EQ (late.crossDiffusion, 50.0f / 105.0f);
    EXPECT_EQ (late.decayTime, 0.4f);
    EXPECT_FLOAT_EQ (late.modulationRate, 0.4f);
    EXPECT_FLOAT_EQ (late.combModRate, 1.4f);
    EXPECT_FLOAT_EQ (late.modulationDepth, 0.25f);
    EXPECT_FLOAT_EQ (late.combModDepth, 0.25f);

    // ... the reallocating ones wait for the first block.
    EXPECT_TRUE (e.earlySizePending);
    // The size factor is 0.4 + 3.2 * percent / 100, which makes 1.2 a room size of 25 %.
    EXPECT_FLOAT_EQ (e.earlySizeFactor, 1.2f);
    EXPECT_TRUE (e.lateSizePending);
    EXPECT_FLOAT_EQ (e.lateSizeFactor, 1.2f);
    EXPECT_TRUE (e.predelayPending);
    EXPECT_EQ (e.predelayMs, 8.0f);
    // The reverberators still hold their own initial size and predelay, although the engine
    // already stores the values to come.
    EXPECT_EQ (early.getSizeFactor(), 1.0f);
    EXPECT_EQ (late.getSizeFactor(), 1.0f);
    EXPECT_EQ (late.getPredelaySamples(), 0);
}

TEST (Engine, ZeroSampleBlockAppliesPendingChangesAndWritesNothing)
{
    auto e = makeEngine();
    e->setEarlyRoomSize (50.0f);
    e->setLateRoomSize (75.0f);
    e->setLatePredelay (20.0f);

    // Both inputs and the left output share the first element and the right output has the second,
    // so a stray write to either output would replace a 7.
    float sentinel[2] = { 7.0f, 7.0f };
    e->process (sentinel, sentinel, sentinel, sentinel + 1, 0);

    EXPECT_EQ (sentinel[0], 7.0f);
    EXPECT_EQ (sentinel[1], 7.0f);
    EXPECT_FALSE (e->earlySizePending);
    EXPECT_FALSE (e->lateSizePending);
    EXPECT_FALSE (e->predelayPending);
    // 50 % gives 0.4 + 3.2 * 0.5 = 2.0, and 75 % gives 0.4 + 3.2 * 0.75 = 2.8.
    EXPECT_FLOAT_EQ (e->early.getSizeFactor(), 2.0f);
    EXPECT_FLOAT_EQ (e->late.getSizeFactor(), 2.8f);
    // 20 ms at 48 samples per millisecond.
    EXPECT_EQ (e->late.getPredelaySamples(), 960);
}

TEST (Engine, OnlyTheLastRoomSizeChangeBetweenBlocksArrives)
{
    auto e = makeEngine();
    // Takes in the pending defaults first, so that the second empty block has only the changes
    // below to apply. With a count of 0 the null pointers must not be read.
    e->process (nullptr, nullptr, nullptr, nullptr, 0);

    // The early generator rebuilds (and falls silent) on every size change it sees;
    // with the first change skipped, its tap delays reflect only the second.
    e->setEarlyRoomSize (100.0f);
    e->setEarlyRoomSize (0.0f);
    e->setLateRoomSize (10.0f);
    e->setLateRoomSize (90.0f);
    e->setLatePredelay (50.0f);
    e->setLatePredelay (1.0f);
    e->process (nullptr, nullptr, nullptr, nullptr, 0);

    EXPECT_FLOAT_EQ (e->early.getSizeFactor(), 0.4f);
    // The first left tap lies at 4.3 ms: 0.0043 * 48000 = 206.4 samples, times the factor 0.4 for
    // 0 % gives 82.56.
    EXPECT_FLOAT_EQ (e->early.tapDelayL[0], 0.0043f * 48000.0f * 0.4f);
    // 90 % gives 0.4 + 3.2 * 0.9 = 3.28; the replaced 10 % would have given 0.72.
    EXPECT_FLOAT_EQ (e->late.getSizeFactor(), 3.28f);
    EXPECT_EQ (e->late.getPredelaySamples(), 48);
}

TEST (Engine, BlocksAreProcessedInSlicesOf512)
{
    auto e = makeEngine();
    // Each sample holds its own index, so a value found in a work channel tells which input sample
    // it came from.
    Signal ramp (1300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;
    Signal outL (ramp.size()), outR (ramp.size());
    e->process (ramp.data(), ramp.data(), outL.data(), outR.data(), (int) ramp.size());

    // Slices 0..511, 512..1023, 1024..1299: the last slice overwrote only its 276
    // samples of the input channel, the rest still holds the second slice.
    const float* inputL = e->work[ReverbEngine::inputL];
    // For k = 275 the value is 1299, the last input sample; for k = 276 it is 788, left from the
    // second slice, which ends at k = 511 with 1023.
    for (int k = 0; k < ReverbEngine::maxSliceSamples; ++k)
        ASSERT_EQ (inputL[k], k < 276 ? (float) (1024 + k) : (float) (512 + k)) << k;
}

// The host's block size changes nothing in the output.
TEST (Engine, OutputDoesNotDependOnTheHostBlockSize)
{
    const auto inL = noise (6000, 1);
    const auto inR = noise (6000, 2);
    auto reference = makeEngine();
    // The whole signal goes in with one call, so here the engine alone decides where to cut.
    const auto expected = run (*reference, inL, inR, 6000);

    // The sizes lie far below a slice, one sample to either side of it, exactly on it, and above
    // two slices, where one host block needs three.
    for (int blockSize : { 1, 17, 511, 512, 513, 1300 })
    {
        SCOPED_TRACE (blockSize);
        // A new engine for each size, since delay lines and filters left over from the previous
        // run would change the output.
        auto e = makeEngine();
        const auto out = run (*e, inL, inR, blockSize);
        expectSame (out.left, expected.left, "left");
        expectSame (out.right, expected.right, "right");
    }
}

TEST (Engine, InPlaceEqualsSeparateBuffers)
{
    const auto inL = noise (3000, 3);
    const auto inR = noise (3000, 4);
    auto separate = makeEngine();
    const auto expected = run (*separate, inL, inR, 1300);

    auto inPlace = makeEngine();
    // These start as the input and are overwritten block by block; the part not yet processed
    // still holds input.
    Signal left = inL, right = inR;
    for (int start = 0; start < 3000; start += 1300)
    {
        const int n = std::min (1300, 3000 - start);
        // Blocks of 1300 are longer than a slice, so within one call the output of an early slice
        // must not land on input that a later slice has still to read.
        inPlace->process (left.data() + start, right.data() + start, left.data() + start, right.data() + start, n);
    }
    expectSame (left, expected.left, "left");
    expectSame (right, expected.right, "right");
}

// The processor passes a mono input as both engine inputs and as the left output.
TEST (Engine, MonoInputPassedAsBothChannelsFeedsBothSides)
{
    const auto mono = noise (3000, 5);
    auto separate = makeEngine();
    const auto expected = run (*separate, mono, mono, 1300);

    auto aliased = makeEngine();
    // The left buffer serves as both inputs and as the left output, so both inputs must be taken
    // from it before the slice's output is written. The right buffer is output only.
    Signal left = mono, right (mono.size());
    for (int start = 0; start < 3000; start += 1300)
    {
        const int n = std::min (1300, 3000 - start);
        aliased->process (left.data() + start, left.data() + start, left.data() + start, right.data() + start, n);
    }
    expectSame (left, expected.left, "left");
    expectSame (right, expected.right, "right");
}

TEST (Engine, AllGainsZeroIsSilentWhileTheReverberatorsRun)
{
    // 94 blocks are 48128 samples, about one second at 48 kHz.
    const int length = 94 * 512;
    const auto in = impulse (length, 100);
    // 24576 is 48 * 512. The loop compares start with it for equality, so a value off the block
    // grid would never raise the level.
    const int raiseAt = 24576; // a block boundary

    auto silent = makeEngine();
    silent->setDryLevel (0.0f);
    silent->setEarlyLevel (0.0f);
    silent->setLateLevel (0.0f);
    // Takes the same input with the late level up from the start. From raiseAt on both engines
    // have equal settings, so their outputs can match only if the muted one kept its reverberators
    // running.
    auto audible = makeEngine();
    audible->setDryLevel (0.0f);
    audible->setEarlyLevel (0.0f);
    audible->setLateLevel (100.0f);

    Signal outL (length), outR (length), refL (length), refR (length);
    for (int start = 0; start < length; start += 512)
    {
        if (start == raiseAt)
            silent->setLateLevel (100.0f);
        silent->process (in.data() + start, in.data() + start, outL.data() + start, outR.data() + start, 512);
        audible->process (in.data() + start, in.data() + start, refL.data() + start, refR.data() + start, 512);
    }

    for (int i = 0; i < raiseAt; ++i)
        ASSERT_TRUE (outL[(size_t) i] == 0.0f && outR[(size_t) i] == 0.0f) << i;

    // Raised later, the late level reveals the tail that built up in the meantime.
    EXPECT_GT (energy (outL, raiseAt), 0.0);
    // Equality starts with the very first sample after the raise, so the new level must apply in
    // full at once, without a ramp.
    for (int i = raiseAt; i < length; ++i)
    {
        ASSERT_EQ (outL[(size_t) i], refL[(size_t) i]) << i;
        ASSERT_EQ (outR[(size_t) i], refR[(size_t) i]) << i;
    }
}

// With no send the late reverberator hears only the input: a different early
// pattern leaves the late output as it was.
TEST (Engine, SendZeroFeedsTheLateReverberatorOnlyTheInput)
{
    const auto inL = noise (4096, 6);
    const auto inR = noise (4096, 7);
    // With dry and early muted, the early generator can reach the output only through the send
    // into the late reverberator.
    auto lateOnly = [&] (float sendPercent, float earlyRoomPercent)
    {
        auto e = makeEngine();
        e->setDryLevel (0.0f);
        e->setEarlyLevel (0.0f);
        e->setLateLevel (100.0f);
        e->setEarlySendLevel (sendPercent);
        e->setEarlyRoomSize (earlyRoomPercent);
        return run (*e, inL, inR, 512);
    };

    const auto a = lateOnly (0.0f, 10.0f);
    const auto b = lateOnly (0.0f, 90.0f);
    expectSame (a.left, b.left, "left");
    expectSame (a.right, b.right, "right");

    // The counterpart: with the send fully open the same change of early room size must alter the
    // late output. Without this, the equality above would also hold if the room size had no effect
    // at all.
    const auto c = lateOnly (100.0f, 10.0f);
    const auto d = lateOnly (100.0f, 90.0f);
    EXPECT_NE (c.left, d.left);
}

// Sum order: (dry + early) + late, each product in float.
TEST (Engine, OutputIsTheMixOfTheWorkChannels)
{
    auto e = makeEngine();
    e->setDryLevel (37.0f);
    e->setEarlyLevel (83.0f);
    e->setLateLevel (59.0f);
    const auto inL = noise (512, 8);
    const auto inR = noise (512, 9);
    for (int i = 0; i < 4; ++i) // let the tail build up
        run (*e, inL, inR, 512);
    // One block of 512 is a single slice, so afterwards the work channels hold the parts of the
    // entire output; a longer block would leave only its last slice there.
    const auto out = run (*e, inL, inR, 512);

    const auto& w = e->work;
    for (int i = 0; i < 512; ++i)
    {
        // Float addition is not associative, so another grouping could differ in the last bit and
        // fail the exact comparison below.
        const float l = (w[ReverbEngine::inputL][i] * 0.37f + w[ReverbEngine::earlyOutL][i] * 0.83f)
                        + w[ReverbEngine::lateOutL][i] * 0.59f;
        const float r = (w[ReverbEngine::inputR][i] * 0.37f + w[ReverbEngine::earlyOutR][i] * 0.83f)
                        + w[ReverbEngine::lateOutR][i] * 0.59f;
        ASSERT_EQ (out.left[(size_t) i], l) << i;
        ASSERT_EQ (out.right[(size_t) i], r) << i;
        // The late input is the early output at the default send of 20 % plus the input at full
        // level; the dry level has no part in it.
        ASSERT_EQ (w[ReverbEngine::lateInL][i], w[ReverbEngine::earlyOutL][i] * 0.2f + w[ReverbEngine::inputL][i]);
    }
}

// Non-finite input reaches the output only through the dry path, in its own samples.
TEST (Engine, NonFiniteInputLeavesTheWetPathFinite)
{
    auto e = makeEngine();
    const int length = 48000;
    auto inL = noise (length, 10);
    auto inR = noise (length, 11);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Frame 1000 is bad on both sides, 2000 only on the left and 3000 only on the right.
    inL[1000] = nan;
    inR[1000] = inf;
    inL[2000] = -inf;
    inR[3000] = nan;

    const auto out = run (*e, inL, inR, 512);
    for (size_t i = 0; i < (size_t) length; ++i)
    {
        // A frame is skipped when either side is bad, which leaves out exactly frames 1000, 2000
        // and 3000; each other frame must be finite on both sides.
        if (! std::isfinite (inL[i]) || ! std::isfinite (inR[i]))
            continue;
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    }
    // Starts after the last bad sample and makes sure the output did not simply fall silent.
    EXPECT_GT (energy (out.left, 4000), 0.0);
}

// The processor's bus routing, in place in the host's buffer.
class ProcessorEngineTest : public ::testing::Test
{
protected:
    // Static, so a test can also prepare a second processor. The bus layout is set before
    // prepareToPlay, and a refused layout leaves this function without preparing.
    static void prepare (ReverbAudioProcessor& p, const juce::AudioChannelSet& input)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (p.setBusesLayout (layout));
        p.prepareToPlay (48000.0, 512);
    }

    void prepare (const juce::AudioChannelSet& input) { prepare (processor, input); }

    // Reads the parameter's current percentage as a linear gain, 80 becoming 0.8, so it fits only
    // parameters given in percent. A value passed straight to parameterChanged does not show here.
    float gainOf (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load() / 100.0f; }

    // GoogleTest builds a new fixture for each test, so no tail or setting carries over from one
    // to the next.
    ReverbAudioProcessor processor;
    juce::MidiBuffer midi;
};

TEST_F (ProcessorEngineTest, MonoInputGivesAStereoReverbWithTheInputDryOnBothSides)
{
    prepare (juce::AudioChannelSet::mono());
    ReverbAudioProcessor stereo;
    prepare (stereo, juce::AudioChannelSet::stereo());
    const auto mono = noise (2048, 12);

    // A mono input sounds as the same signal on both inputs of a stereo instance.
    juce::AudioBuffer<float> buffer (2, 512), reference (2, 512);
    for (int start = 0; start < 2048; start += 512)
    {
        // Processing is in place, so the right channel still holds the previous output. Clearing
        // it means that only the left channel carries input.
        buffer.clear();
        buffer.copyFrom (0, 0, mono.data() + start, 512);
        processor.processBlock (buffer, midi);
        reference.copyFrom (0, 0, mono.data() + start, 512);
        reference.copyFrom (1, 0, mono.data() + start, 512);
        stereo.processBlock (reference, midi);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), reference.getSample (0, i)) << start + i;
            ASSERT_EQ (buffer.getSample (1, i), reference.getSample (1, i)) << start + i;
        }
    }
    EXPECT_NE (buffer.getSample (0, 100), buffer.getSample (1, 100)); // a stereo reverb, not a copy

    // Dry only: both sides carry the mono input.
    const float dry = gainOf ("dryLevel");
    // Calls the listener directly, which mutes the reverberators in the engine while the
    // parameters keep their values. The next block then carries the dry signal alone.
    processor.parameterChanged ("earlyLevel", 0.0f);
    processor.parameterChanged ("lateLevel", 0.0f);
    buffer.copyFrom (0, 0, mono.data(), 512);
    // With the right channel empty, a dry signal on the right output can only have come from the
    // mono input.
    buffer.clear (1, 0, 512);
    processor.processBlock (buffer, midi);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), mono[(size_t) i] * dry) << i;
        ASSERT_EQ (buffer.getSample (1, i), mono[(size_t) i] * dry) << i;
    }
}

TEST_F (ProcessorEngineTest, StereoInputIsProcessedInPlace)
{
    prepare (juce::AudioChannelSet::stereo());
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    processor.processBlock (buffer, midi);
    // Exactly the dry gain: neither reverberator may add anything at the impulse's own sample.
    EXPECT_EQ (buffer.getSample (0, 0), gainOf ("dryLevel"));
    EXPECT_EQ (buffer.getSample (1, 0), 0.0f);
    double tail = 0.0;
    // 20 blocks are 10240 samples, about 213 ms, long enough for the late reverberator to answer.
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        tail += buffer.getRMSLevel (1, 0, 512);
    }
    EXPECT_GT (tail, 1e-3); // the late reverberator spreads the left impulse to the right
}

TEST_F (ProcessorEngineTest, ReleaseClearsTheTail)
{
    prepare (juce::AudioChannelSet::stereo());
    juce::AudioBuffer<float> buffer (2, 512);
    // Sends an impulse through both channels, optionally releases and prepares again, then sums
    // the energy of 47 silent blocks, about half a second. The block with the impulse is not
    // counted, so its dry signal does not hide the tail.
    auto tailEnergyAfterImpulse = [&] (bool release)
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        processor.processBlock (buffer, midi);
        if (release)
        {
            processor.releaseResources();
            processor.prepareToPlay (48000.0, 512);
        }
        double sum = 0.0;
        for (int block = 0; block < 47; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
        }
        return sum;
    };

    // Both runs use the same processor. What is left of the first tail is still there when the
    // second impulse arrives, but the release comes after that block and so covers both.
    const double kept = tailEnergyAfterImpulse (false);
    const double released = tailEnergyAfterImpulse (true);
    EXPECT_GT (kept, 1e-3);
    // A thousandth of the energy is 30 dB down; the bound is not zero because of the filter states
    // described below.
    EXPECT_LT (released, kept * 1e-3);

    // What is left comes from the early generator's output filter states, which a
    // clear keeps (and the late tail they feed); it flushes to exact zero.
    bool silent = false;
    // At most 3000 blocks, 32 seconds at 48 kHz; the loop ends at the first block whose peak over
    // both channels is exactly zero.
    for (int block = 0; block < 3000 && ! silent; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        silent = buffer.getMagnitude (0, 512) == 0.0f;
    }
    EXPECT_TRUE (silent);
}

// One conversion to check: value is in the parameter's own unit, and check reads the engine after
// the change has been applied. The name labels a failure.
struct MappingRow
{
    const char* name;
    const char* id;
    float value;
    std::function<void (const ReverbEngine&)> check;
};

// Every row of the conversion table, through the listener callback and one
// (empty) block, checked in the values the engine and reverberators end up holding.
TEST (ParameterMapping, EveryConversionReachesTheReverberators)
{
    const MappingRow rows[] = {
        { "dry level", "dryLevel", 45.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.dryLevel, 0.45f); } },
        { "early level", "earlyLevel", 100.0f, [] (auto& e)
          { EXPECT_EQ (e.earlyLevel, 1.0f); } },
        { "send level", "earlySendLevel", 0.0f, [] (auto& e)
          { EXPECT_EQ (e.earlySendLevel, 0.0f); } },
        { "late level", "lateLevel", 37.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.lateLevel, 0.37f); } },
        { "width 50 % is 0", "stereoWidth", 50.0f, [] (auto& e)
          {
              // 50 / 50 - 1 = 0; the one parameter sets the width of both reverberators.
              EXPECT_EQ (e.early.getWidth(), 0.0f);
              EXPECT_EQ (e.late.getWidth(), 0.0f);
          } },
        { "width 0 % is -1", "stereoWidth", 0.0f, [] (auto& e)
          {
              EXPECT_EQ (e.early.getWidth(), -1.0f);
              EXPECT_EQ (e.late.getWidth(), -1.0f);
          } },
        { "width 80 %", "stereoWidth", 80.0f, [] (auto& e)
          {
              // 80 / 50 - 1 = 0.6, which float arithmetic may miss by a rounding step, hence the
              // tolerant comparison.
              EXPECT_FLOAT_EQ (e.early.getWidth(), 0.6f);
              EXPECT_FLOAT_EQ (e.late.getWidth(), 0.6f);
          } },
        { "early damping", "earlyDamping", 5000.0f, [] (auto& e)
          { EXPECT_EQ (e.early.lowpassHz, 5000.0f); } },
        { "early room 0 %", "earlyRoomSize", 0.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.early.getSizeFactor(), 0.4f); } },
        { "early room 100 %", "earlyRoomSize", 100.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.early.getSizeFactor(), 3.6f); } },
        { "late damping, both filters", "lateDamping", 3000.0f, [] (auto& e)
          {
              EXPECT_EQ (e.late.loopLowpassFrequency, 3000.0f);
              EXPECT_EQ (e.late.outputLowpassFrequency, 3000.0f);
          } },
        { "diffusion 100 % stays below 1", "lateDiffusion", 100.0f, [] (auto& e)
          {
              // 100 / 105 = 0.952381.
              EXPECT_FLOAT_EQ (e.late.inputDiffusion, 0.952381f);
              EXPECT_FLOAT_EQ (e.late.crossDiffusion, 0.952381f);
          } },
        { "predelay", "latePredelay", 20.0f, [] (auto& e)
          {
              EXPECT_EQ (e.late.getPredelaySamples(), 960);
              EXPECT_FLOAT_EQ (e.late.getPredelayMs(), 20.0f);
          } },
        { "late room 25 %", "lateRoomSize", 25.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.late.getSizeFactor(), 1.2f); } },
        { "late room 100 %", "lateRoomSize", 100.0f, [] (auto& e)
          { EXPECT_FLOAT_EQ (e.late.getSizeFactor(), 3.6f); } },
        { "decay", "lateDecay", 3.5f, [] (auto& e)
          { EXPECT_EQ (e.late.decayTime, 3.5f); } },
        { "spin 0 stops both", "lateSpin", 0.0f, [] (auto& e)
          {
              EXPECT_EQ (e.late.modulationRate, 0.0f);
              EXPECT_EQ (e.late.combModRate, 0.0f);
          } },
        { "spin 0.4", "lateSpin", 0.4f, [] (auto& e)
          {
              EXPECT_FLOAT_EQ (e.late.modulationRate, 0.4f);
              EXPECT_FLOAT_EQ (e.late.combModRate, 1.4f);
          } },
        { "spin 2", "lateSpin", 2.0f, [] (auto& e)
          {
              // The four expected combModRate values fit sqrt (100 - (10 - spin)^2) / 2: for 2
              // this is sqrt (36) / 2 = 3, for 5 it is sqrt (75) / 2 = 4.3301272. It rises faster
              // than modulationRate at first and falls behind it by 5.
              EXPECT_FLOAT_EQ (e.late.modulationRate, 2.0f);
              EXPECT_FLOAT_EQ (e.late.combModRate, 3.0f);
          } },
        { "spin 5", "lateSpin", 5.0f, [] (auto& e)
          {
              EXPECT_FLOAT_EQ (e.late.modulationRate, 5.0f);
              EXPECT_FLOAT_EQ (e.late.combModRate, 4.3301272f);
          } },
        { "wander 0 keeps 0.1", "lateWander", 0.0f, [] (auto& e)
          {
              EXPECT_FLOAT_EQ (e.late.modulationDepth, 0.1f);
              EXPECT_FLOAT_EQ (e.late.combModDepth, 0.1f);
          } },
        { "wander 30", "lateWander", 30.0f, [] (auto& e)
          {
              // Depth is 0.1 + 0.005 * wander, here 0.1 + 0.15 = 0.25, and both depths get the
              // same value.
              EXPECT_FLOAT_EQ (e.late.modulationDepth, 0.25f);
              EXPECT_FLOAT_EQ (e.late.combModDepth, 0.25f);
          } },
        { "wander 100", "lateWander", 100.0f, [] (auto& e)
          {
              EXPECT_FLOAT_EQ (e.late.modulationDepth, 0.6f);
              EXPECT_FLOAT_EQ (e.late.combModDepth, 0.6f);
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new processor for each row, so no row can pass on a setting made by an earlier one.
        ReverbAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.parameterChanged (row.id, row.value);
        // Two channels without samples: the block applies pending sizes and predelay but renders
        // no audio.
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);
        row.check (processor.getEngine());
    }
}

// Only the exact IDs: a change of letter case or an unknown name reaches nothing.
TEST (ParameterMapping, UnknownIdsChangeNothing)
{
    ReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // Applies the pending defaults before the snapshot; otherwise the second block would change
    // the size factor by itself and the comparison would fail.
    processor.processBlock (empty, midi);

    // A reference to the live engine, so the reads at the end see its state after the second
    // block.
    auto& e = processor.getEngine();
    const float dry = e.dryLevel;
    const float decay = e.late.decayTime;
    const float size = e.late.getSizeFactor();
    const float width = e.early.getWidth();

    for (const char* id : { "DryLevel", "drylevel", "lateDecay ", "LATEROOMSIZE", "", "width", "stereowidth" })
        processor.parameterChanged (id, 1.0f);
    processor.processBlock (empty, midi);

    EXPECT_EQ (e.dryLevel, dry);
    EXPECT_EQ (e.late.decayTime, decay);
    EXPECT_EQ (e.late.getSizeFactor(), size);
    EXPECT_EQ (e.early.getWidth(), width);
}

// Broken automation: a non-finite value from the host leaves the DSP at its
// last setting instead of turning the output (or a delay length) into NaN.
TEST (ParameterMapping, NonFiniteValuesAreIgnored)
{
    ReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    // Settles the pending defaults, so that the values noted next are the ones in force.
    processor.processBlock (buffer, midi);

    auto& e = processor.getEngine();
    const float dry = e.dryLevel;
    const float decay = e.late.decayTime;
    const float size = e.late.getSizeFactor();
    const float predelay = e.late.getPredelayMs();

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        // Each parameter gets the bad value before a single block runs, so one that slipped
        // through would meet real audio below.
        for (auto* id : ParameterIds::all)
            processor.parameterChanged (id, bad);

        // Noise rather than silence, since a non-finite gain or coefficient shows reliably only
        // with signal passing through it.
        const auto in = noise (512, 3);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in.data(), 512);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << bad << " channel " << ch << " sample " << i;
    }

    // Compared once after all three bad values, so none of them may have moved a setting, not even
    // to another finite value.
    EXPECT_EQ (e.dryLevel, dry);
    EXPECT_EQ (e.late.decayTime, decay);
    EXPECT_EQ (e.late.getSizeFactor(), size);
    EXPECT_EQ (e.late.getPredelayMs(), predelay);
}

// A change through the parameter itself, as the host or the editor makes it.
TEST (ParameterMapping, HostParameterChangesArriveInTheParametersUnit)
{
    ReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto* decay = processor.getParameterState().getParameter ("lateDecay");
    // The host interface takes values from 0 to 1, so 12.5 is first converted with the parameter's
    // own range; the listener must get it back in the original unit.
    decay->setValueNotifyingHost (decay->convertTo0to1 (12.5f));
    auto* room = processor.getParameterState().getParameter ("lateRoomSize");
    room->setValueNotifyingHost (room->convertTo0to1 (50.0f));

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_FLOAT_EQ (processor.getEngine().late.decayTime, 12.5f);
    // 50 % arrives as 0.4 + 3.2 * 0.5 = 2.0. The trip through the 0 to 1 range may round, so the
    // comparison allows a few units in the last place.
    EXPECT_FLOAT_EQ (processor.getEngine().late.getSizeFactor(), 2.0f);
}
}
