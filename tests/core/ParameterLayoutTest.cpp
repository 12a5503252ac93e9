/*
 * Pins down what a host sees of the plug-in's parameters: order, identity, ranges, text and
 * reaction to values. One table holds the expected layout, and the fixture supplies a processor
 * whose parameters are looked up by ID. The tests compare the live parameters with that table,
 * with small case tables for text and snapping, and with a framework float parameter built from
 * the same row. Values mostly go in normalised from 0 to 1 and are read back in the parameter's
 * own unit. The last test feeds in non-finite values and checks the held value, the raw value and
 * the saved state together.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "VelmoraParameter.h"

#include <cmath>
#include <limits>

namespace
{
// Expected properties of one parameter. The row's position in the table matters as much as its
// contents, because it is compared with the host index.
struct ParameterRow
{
    const char* id;
    const char* name;
    // These are in the parameter's own unit, not normalised. The step also sets how many decimals
    // the text shows: 0.1 gives "8.0" and 0.01 gives "0.40".
    float start, end, step, defaultValue;
    // Includes the leading space, and is reported separately from the value text, which carries no
    // unit.
    const char* label;
    const char* defaultText;
};

// Host index order.
const ParameterRow parameterTable[] = {
    { "dryLevel", "Dry Level", 0.0f, 100.0f, 1.0f, 80.0f, " %", "80" },
    { "earlyLevel", "Early Reflections Level", 0.0f, 100.0f, 1.0f, 10.0f, " %", "10" },
    { "earlySendLevel", "Early Reflections Send Level", 0.0f, 100.0f, 1.0f, 20.0f, " %", "20" },
    { "lateLevel", "Late Reverb Level", 0.0f, 100.0f, 1.0f, 20.0f, " %", "20" },
    { "stereoWidth", "Stereo Width", 0.0f, 100.0f, 1.0f, 100.0f, " %", "100" },
    { "earlyDamping", "Damping", 100.0f, 16000.0f, 1.0f, 16000.0f, " Hz", "16000" },
    { "earlyRoomSize", "Room Size", 0.0f, 100.0f, 1.0f, 25.0f, " %", "25" },
    { "lateDamping", "Damping", 100.0f, 16000.0f, 1.0f, 14000.0f, " Hz", "14000" },
    { "lateDiffusion", "Diffusion", 0.0f, 100.0f, 1.0f, 50.0f, " %", "50" },
    { "latePredelay", "Predelay", 0.0f, 200.0f, 0.1f, 8.0f, " ms", "8.0" },
    { "lateRoomSize", "Room Size", 0.0f, 100.0f, 1.0f, 25.0f, " %", "25" },
    { "lateDecay", "Decay", 0.1f, 30.0f, 0.01f, 0.4f, " s", "0.40" },
    { "lateSpin", "Spin", 0.0f, 5.0f, 0.1f, 0.4f, " Hz", "0.4" },
    { "lateWander", "Wander", 0.0f, 100.0f, 1.0f, 30.0f, " %", "30" },
};

// GoogleTest builds a new fixture for each test, so values set in one test do not carry over to
// the next.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Through the base class: the float parameter hides the host-facing calls.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        // An unknown ID throws because a function that returns a reference has no null to hand
        // back and cannot use ASSERT. GoogleTest reports the exception as a failure of the running
        // test.
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }

    // Converts the normalised value the parameter holds into its own unit, so a dryLevel held at
    // 0.5 reads as 50.
    static float valueOf (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

    ReverbAudioProcessor processor;
};

TEST_F (ParameterLayoutTest, TableInHostOrder)
{
    const auto& params = processor.getParameters();
    // These must be ASSERTs: the loop below uses one index for the parameters, the table and
    // ParameterIds::all, so a length mismatch would read past an end.
    ASSERT_EQ (params.size(), (int) std::size (parameterTable));
    ASSERT_EQ (ParameterIds::count, (int) std::size (parameterTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // Stops the test before the cast below if the entry is of another type, since static_cast
        // does no check of its own.
        ASSERT_NE (dynamic_cast<VelmoraParameter*> (params[i]), nullptr);
        auto* p = static_cast<juce::RangedAudioParameter*> (params[i]);

        EXPECT_EQ (p->getParameterID(), row.id);
        // Compares characters; plain EXPECT_EQ on two C strings would compare addresses.
        EXPECT_STREQ (ParameterIds::all[i], row.id);
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.step);
        // A skew of 1 makes the mapping linear, which the worked midpoints further down depend on,
        // such as decay 0.5 giving 0.1 + 0.5 * 29.9 = 15.05.
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        // The default passes through the normalised form and back, which can cost the last bits of
        // a float, hence the tolerant comparison here and exact ones for the range.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), row.defaultText);
    }
}

// Two display names occur twice in the table, so a name cannot identify a parameter. Code that
// looks one up has to use the ID or the index.
TEST_F (ParameterLayoutTest, SharedDisplayNamesDifferByIdAndIndex)
{
    auto& earlyDamping = parameter ("earlyDamping");
    auto& lateDamping = parameter ("lateDamping");
    EXPECT_EQ (earlyDamping.getName (100), lateDamping.getName (100));
    EXPECT_NE (earlyDamping.getParameterIndex(), lateDamping.getParameterIndex());

    auto& earlyRoom = parameter ("earlyRoomSize");
    auto& lateRoom = parameter ("lateRoomSize");
    EXPECT_EQ (earlyRoom.getName (100), lateRoom.getName (100));
    EXPECT_NE (earlyRoom.getParameterIndex(), lateRoom.getParameterIndex());
}

struct ValueTextRow
{
    const char* name;
    const char* id;
    float value;
    const char* text;
};

TEST_F (ParameterLayoutTest, ValueTextDecimalsFollowTheStep)
{
    const ValueTextRow rows[] = {
        { "predelay one decimal", "latePredelay", 8.0f, "8.0" },
        { "predelay range end", "latePredelay", 200.0f, "200.0" },
        { "decay two decimals", "lateDecay", 0.4f, "0.40" },
        { "decay range start", "lateDecay", 0.1f, "0.10" },
        { "decay range end", "lateDecay", 30.0f, "30.00" },
        { "spin one decimal", "lateSpin", 0.4f, "0.4" },
        { "damping whole hertz", "earlyDamping", 16000.0f, "16000" },
        { "damping range start", "lateDamping", 100.0f, "100" },
        { "percent", "dryLevel", 0.0f, "0" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = parameter (row.id);
        // getText takes a normalised value, so the row's value is converted first: decay 0.4
        // becomes 0.3 / 29.9, about 0.01003, and must still print as "0.40". The length of 1024
        // keeps the text from being cut.
        EXPECT_EQ (p.getText (p.convertTo0to1 (row.value), 1024), row.text);
    }
}

struct NormalisedRow
{
    const char* name;
    const char* id;
    float normalised;
    float expected;
};

// Steps are counted from the range start, not from zero. Decay at 0.01 maps to 0.1 + 0.299 =
// 0.399, which is 29.9 steps above 0.1 and rounds to 30 steps, or 0.4. Predelay at 0.04321 maps to
// 8.642 and snaps to 8.6.
TEST_F (ParameterLayoutTest, NormalisedValuesSnapToTheStepGridAndClamp)
{
    const NormalisedRow rows[] = {
        { "decay at 0 is its range start", "lateDecay", 0.0f, 0.1f },
        { "decay at 1", "lateDecay", 1.0f, 30.0f },
        { "decay half way", "lateDecay", 0.5f, 15.05f },
        { "decay snaps to hundredths from 0.1", "lateDecay", 0.01f, 0.4f },
        { "predelay range end exactly", "latePredelay", 1.0f, 200.0f },
        { "predelay snaps to 0.1 ms", "latePredelay", 0.04321f, 8.6f },
        { "damping starts at 100 Hz", "earlyDamping", 0.0f, 100.0f },
        { "damping range end", "lateDamping", 1.0f, 16000.0f },
        { "whole percent, rounding down", "dryLevel", 0.503f, 50.0f },
        { "whole percent, rounding up", "dryLevel", 0.507f, 51.0f },
        { "spin snaps to 0.1 Hz", "lateSpin", 0.5f, 2.5f },
        { "below 0 clamps", "lateWander", -0.5f, 0.0f },
        { "above 1 clamps", "stereoWidth", 1.5f, 100.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = parameter (row.id);
        p.setValueNotifyingHost (row.normalised);
        EXPECT_FLOAT_EQ (valueOf (p), row.expected);
    }

    // Exact on purpose: the loop's EXPECT_FLOAT_EQ would accept a range end that is a few float
    // steps away from 200.
    EXPECT_EQ (parameter ("latePredelay").convertFrom0to1 (1.0f), 200.0f);
}

struct TextEntryRow
{
    const char* name;
    const char* id;
    const char* text;
    float expected;
};

// Follows typed text all the way: parsed to a normalised value, set, then read back in the
// parameter's unit. For decay, "1.234" lies 113.4 steps above 0.1, so it settles on step 113,
// which is 1.23.
TEST_F (ParameterLayoutTest, TextEntrySnapsAndClamps)
{
    const TextEntryRow rows[] = {
        { "above range clamps", "latePredelay", "250", 200.0f },
        { "below range clamps", "latePredelay", "-5", 0.0f },
        { "predelay snaps to 0.1", "latePredelay", "12.34", 12.3f },
        { "decay below range start", "lateDecay", "0.05", 0.1f },
        { "decay snaps to hundredths", "lateDecay", "1.234", 1.23f },
        { "percent rounds to whole", "dryLevel", "42.6", 43.0f },
        { "damping below 100 Hz", "earlyDamping", "50", 100.0f },
        { "leading number, unit ignored", "lateSpin", "1.26 Hz", 1.3f },
        { "predelay exact", "latePredelay", "8", 8.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& p = parameter (row.id);
        p.setValueNotifyingHost (p.getValueForText (row.text));
        EXPECT_FLOAT_EQ (valueOf (p), row.expected);
    }
}

TEST_F (ParameterLayoutTest, ValuesArriveInTheParametersOwnUnit)
{
    auto& state = processor.getParameterState();
    auto& decay = parameter ("lateDecay");
    decay.setValueNotifyingHost (decay.convertTo0to1 (2.5f));
    // The raw value is in seconds here, not normalised: 2.5 is expected, although the value set
    // was 2.4 / 29.9, about 0.080.
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("lateDecay")->load(), 2.5f);

    auto& damping = parameter ("earlyDamping");
    damping.setValueNotifyingHost (damping.convertTo0to1 (4000.0f));
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("earlyDamping")->load(), 4000.0f);
}
}

namespace
{
// Every host-facing answer of each parameter, against the framework's float
// parameter built from the same table row: hosts, saved projects and presets
// must see no difference.
TEST_F (ParameterLayoutTest, AnswersAsTheFrameworksFloatParameter)
{
    // The same texts go to every parameter, so one text tests different things: "250" is above the
    // percent and predelay ranges but valid for damping, while "50" is below damping's 100 Hz
    // start.
    const char* const texts[] = { "0", "-5", "0.05", "1.234", "12.34", "42.6", "50", "8", "250", "1.26 Hz", "16000", "abc", "" };

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        auto& ours = parameter (row.id);
        // A standalone reference object, rebuilt for each row and not added to the processor.
        juce::AudioParameterFloat framework (juce::ParameterID { row.id, 1 },
                                             row.name,
                                             juce::NormalisableRange<float> (row.start, row.end, row.step, 1.0f, false),
                                             row.defaultValue,
                                             juce::AudioParameterFloatAttributes().withLabel (row.label).withCategory (
                                                 juce::AudioProcessorParameter::genericParameter));
        // AudioParameterFloat makes calls such as getText and getValue private, but they are
        // public in this base class.
        const juce::AudioProcessorParameter& theirs = framework;

        EXPECT_EQ (ours.getNumSteps(), theirs.getNumSteps());
        EXPECT_EQ (ours.getDefaultValue(), theirs.getDefaultValue());
        EXPECT_EQ (ours.isDiscrete(), theirs.isDiscrete());
        EXPECT_EQ (ours.isBoolean(), theirs.isBoolean());
        EXPECT_EQ (ours.isOrientationInverted(), theirs.isOrientationInverted());
        EXPECT_EQ (ours.getVersionHint(), framework.getVersionHint());
        EXPECT_EQ (ours.getAllValueStrings(), theirs.getAllValueStrings());
        EXPECT_EQ (ours.getName (4), theirs.getName (4));

        // Every step of the grid (and half steps between), each with a cut text as well.
        const auto steps = (int) std::lround ((row.end - row.start) / row.step);
        // Even k falls on a grid step and odd k halfway between two. Above 500 steps the stride is
        // 7, which keeps damping's 31800 half steps affordable; being odd, it still alternates
        // between the two kinds.
        for (int k = 0; k <= 2 * steps; k += steps > 500 ? 7 : 1)
        {
            const auto normalised = (float) k / (float) (2 * steps);
            ASSERT_EQ (ours.getText (normalised, 1024), theirs.getText (normalised, 1024)) << normalised;
            ASSERT_EQ (ours.getText (normalised, 3), theirs.getText (normalised, 3)) << normalised;
            ASSERT_EQ (ours.convertFrom0to1 (normalised), framework.convertFrom0to1 (normalised)) << normalised;
        }
        for (const auto* text : texts)
            EXPECT_EQ (ours.getValueForText (text), theirs.getValueForText (text)) << text;

        // The value held after a host sets it, as the host reads it back.
        for (const auto normalised : { 0.0f, 0.2345f, 0.5f, 0.9999f, 1.0f, -0.5f, 1.5f })
        {
            ours.setValueNotifyingHost (normalised);
            framework.setValueNotifyingHost (normalised);
            EXPECT_EQ (ours.getValue(), theirs.getValue()) << normalised;
        }
    }
}

// A NaN or infinite normalised value leaves every parameter at its last
// finite value: the value the host reads back, the one the engine was given,
// and the one a save writes.
TEST_F (ParameterLayoutTest, NonFiniteValuesKeepTheLastFinite)
{
    auto& state = processor.getParameterState();
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        for (const auto& row : parameterTable)
        {
            SCOPED_TRACE (juce::String (row.id) + " given " + juce::String (bad));
            auto& p = parameter (row.id);
            // Sets a known finite value to fall back on. It is read back rather than assumed,
            // because it snaps: decay at 0.37 maps to 11.163 and is held as 11.16, which is no
            // longer exactly 0.37 normalised.
            p.setValueNotifyingHost (0.37f);
            const auto kept = valueOf (p);

            // Tries both ways in, with and without host notification. Infinity must not be treated
            // like 1.5, which clamps to the range end; it has to be ignored.
            p.setValueNotifyingHost (bad);
            p.setValue (bad);
            EXPECT_EQ (p.getValue(), p.convertTo0to1 (kept));
            EXPECT_EQ (state.getRawParameterValue (row.id)->load(), kept);
            EXPECT_EQ (p.getText (p.getValue(), 1024), p.getText (p.convertTo0to1 (kept), 1024));

            // copyState writes the current parameter values into the tree before copying it, so
            // this reads what a save would contain.
            const auto saved = state.copyState().getChildWithProperty ("id", row.id);
            EXPECT_EQ ((float) saved.getProperty ("value"), kept);
        }
    }
}
}
