#include "VelmoraParameter.h"

#include <cmath>

namespace
{
// The framework's float parameter shows whole numbers for a whole step and as
// many decimals as a fractional step has (at most seven).
int decimalPlacesFor (float step)
{
    if (step == 0.0f)
        return 7;
    if (juce::approximatelyEqual (std::abs (step - std::floor (step)), 0.0f))
        return 0;

    int places = 7;
    auto digits = std::abs (juce::roundToInt (step * std::pow (10, places)));
    while (digits % 10 == 0 && places > 0)
    {
        --places;
        digits /= 10;
    }
    return places;
}
}

VelmoraParameter::VelmoraParameter (const juce::ParameterID& parameterId,
                                    const juce::String& parameterName,
                                    juce::NormalisableRange<float> valueRange,
                                    float defaultValueIn,
                                    const juce::AudioParameterFloatAttributes& attributes)
    : RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes())
    , range (valueRange)
    , value (defaultValueIn)
    , defaultValue (defaultValueIn)
    , decimalPlaces (decimalPlacesFor (valueRange.interval))
{
    static_assert (std::atomic<float>::is_always_lock_free, "the audio thread reads the value");
}

float VelmoraParameter::getValue() const
{
    return convertTo0to1 (value.load());
}

void VelmoraParameter::setValue (float newValue)
{
    // The host's listeners re-read the value after this call, so they see the
    // kept one too.
    if (std::isfinite (newValue))
        value = convertFrom0to1 (newValue);
}

float VelmoraParameter::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

// As the framework's float parameter reports it: not its step grid, the
// default count, so hosts keep treating the parameter as continuous.
int VelmoraParameter::getNumSteps() const
{
    return AudioProcessorParameterWithID::getNumSteps();
}

juce::String VelmoraParameter::getText (float normalisedValue, int maximumLength) const
{
    const juce::String text (convertFrom0to1 (normalisedValue), decimalPlaces);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float VelmoraParameter::getValueForText (const juce::String& text) const
{
    return convertTo0to1 (text.getFloatValue());
}
