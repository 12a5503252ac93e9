/*
 * Turns a constant table into the parameter layout from which the processor builds its parameter
 * state. createParameterLayout walks the table from top to bottom and adds one VelmoraParameter
 * for each row, so row order becomes host index order and has to agree with ParameterIds::all.
 */
#include "PluginProcessor.h"
#include "VelmoraParameter.h"

namespace
{
struct ParameterSpec
{
    const char* id;
    // Names may repeat, as "Damping" and "Room Size" do; the id tells such rows apart.
    const char* name;
    // In plain units, not normalised: a dry level default of 80 on a range of 0 to 100 sits at
    // 0.8. The ReverbEngine constructor repeats these defaults by hand, so a change here needs the
    // same change there.
    float start, end, step, defaultValue;
    const char* label;
};

// Linear ranges (skew 1); value texts are the framework's, decimals follow the step.
constexpr ParameterSpec parameterSpecs[] = {
    { ParameterIds::dryLevel, "Dry Level", 0.0f, 100.0f, 1.0f, 80.0f, " %" },
    { ParameterIds::earlyLevel, "Early Reflections Level", 0.0f, 100.0f, 1.0f, 10.0f, " %" },
    { ParameterIds::earlySendLevel, "Early Reflections Send Level", 0.0f, 100.0f, 1.0f, 20.0f, " %" },
    { ParameterIds::lateLevel, "Late Reverb Level", 0.0f, 100.0f, 1.0f, 20.0f, " %" },
    { ParameterIds::stereoWidth, "Stereo Width", 0.0f, 100.0f, 1.0f, 100.0f, " %" },
    { ParameterIds::earlyDamping, "Damping", 100.0f, 16000.0f, 1.0f, 16000.0f, " Hz" },
    { ParameterIds::earlyRoomSize, "Room Size", 0.0f, 100.0f, 1.0f, 25.0f, " %" },
    { ParameterIds::lateDamping, "Damping", 100.0f, 16000.0f, 1.0f, 14000.0f, " Hz" },
    { ParameterIds::lateDiffusion, "Diffusion", 0.0f, 100.0f, 1.0f, 50.0f, " %" },
    { ParameterIds::latePredelay, "Predelay", 0.0f, 200.0f, 0.1f, 8.0f, " ms" },
    { ParameterIds::lateRoomSize, "Room Size", 0.0f, 100.0f, 1.0f, 25.0f, " %" },
    { ParameterIds::lateDecay, "Decay", 0.1f, 30.0f, 0.01f, 0.4f, " s" },
    { ParameterIds::lateSpin, "Spin", 0.0f, 5.0f, 0.1f, 0.4f, " Hz" },
    { ParameterIds::lateWander, "Wander", 0.0f, 100.0f, 1.0f, 30.0f, " %" },
};
static_assert (std::size (parameterSpecs) == ParameterIds::count);
}

juce::AudioProcessorValueTreeState::ParameterLayout ReverbAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : parameterSpecs)
    {
        layout.add (std::make_unique<VelmoraParameter> (
            juce::ParameterID { p.id, 1 },
            p.name,
            juce::NormalisableRange<float> (p.start, p.end, p.step, 1.0f, false),
            p.defaultValue,
            juce::AudioParameterFloatAttributes().withLabel (p.label).withCategory (
                juce::AudioProcessorParameter::genericParameter)));
    }

    return layout;
}
