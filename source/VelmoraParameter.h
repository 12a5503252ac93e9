#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A float parameter as the framework's own (same range, step grid, default,
// value text and host step count), except that a NaN or infinite normalised
// value from a host is refused: the parameter keeps its last finite value, so
// what plays, what the host reads back and what a project saves stay the same.
// The framework's float parameter cannot be made to refuse it: its setValue
// is private.
class VelmoraParameter : public juce::RangedAudioParameter
{
public:
    VelmoraParameter (const juce::ParameterID& parameterId,
                      const juce::String& parameterName,
                      juce::NormalisableRange<float> valueRange,
                      float defaultValue,
                      const juce::AudioParameterFloatAttributes& attributes = {});

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;
    const float defaultValue;
    const int decimalPlaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraParameter)
};
