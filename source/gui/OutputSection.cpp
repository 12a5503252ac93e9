/*
 * Builds the output card: four level rows and one for stereo width, each attached to its own
 * parameter. As in the other sections, the constructor sets up the children once, while resized()
 * hands them to SectionLayout for placement. Slider movements go straight from each row to the
 * parameter state.
 */
#include "OutputSection.h"

#include "BinaryData.h"
#include "ParameterIds.h"
#include "SectionLayout.h"

// The four level rows share one icon, so only their names and help texts tell them apart. Each row
// parses the icon data into a drawable of its own.
OutputSection::OutputSection (juce::AudioProcessorValueTreeState& parameterState)
    : dryLevel (parameterState,
                ParameterIds::dryLevel,
                BinaryData::parameter_level_svg,
                BinaryData::parameter_level_svgSize,
                "Dry Level is the proportion of the clean, unprocessed input signal sent to the output. Higher values give the impression of being closer to the sound source.")
    , earlyLevel (parameterState,
                  ParameterIds::earlyLevel,
                  BinaryData::parameter_level_svg,
                  BinaryData::parameter_level_svgSize,
                  "Early Reflections Level is the proportion of early reflections sent to the output. Higher values give the impression of a smaller room.")
    , earlySendLevel (parameterState,
                      ParameterIds::earlySendLevel,
                      BinaryData::parameter_level_svg,
                      BinaryData::parameter_level_svgSize,
                      "Early Reflections Send Level is the proportion of early reflections sent to the late reverberation. Higher values produce more dispersion and a smoother sound in the late reverberation.")
    , lateLevel (parameterState,
                 ParameterIds::lateLevel,
                 BinaryData::parameter_level_svg,
                 BinaryData::parameter_level_svgSize,
                 "Late Reverb Level is the proportion of late reverberation sent to the output. Higher values give the impression of a larger room.")
    , stereoWidth (parameterState,
                   ParameterIds::stereoWidth,
                   BinaryData::parameter_stereo_svg,
                   BinaryData::parameter_stereo_svgSize,
                   "Stereo Width determines the perceived width of the early reflections and late reverberation stereo field. Higher values produce a wider stereo field.")
{
    // The title's width decides where the info button sits, so text and font are in place before
    // any layout.
    titleLabel.setText ("Output", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (26.0f));
    addAndMakeVisible (titleLabel);

    if (auto infoIcon = juce::Drawable::createFromImageData (BinaryData::info_svg, BinaryData::info_svgSize))
        infoButton.setImages (infoIcon.get());
    infoButton.setTooltip ("Levels of the different parts of the output reverb signal.");
    addAndMakeVisible (infoButton);

    addAndMakeVisible (dryLevel);
    addAndMakeVisible (earlyLevel);
    addAndMakeVisible (earlySendLevel);
    addAndMakeVisible (lateLevel);
    addAndMakeVisible (stereoWidth);
}

void OutputSection::paint (juce::Graphics& g)
{
    SectionLayout::paintCard (g, *this);
}

void OutputSection::resized()
{
    // The title and five rows fill all six slots. At the default editor size the card is 476 high,
    // so each slot is (476 - 5) / 6 = 78 pixels and 8 remain at the bottom. A further row needs
    // rowSlots raised as well, or it would be squeezed into that remainder.
    SectionLayout::layOut (*this, titleLabel, infoButton, { &dryLevel, &earlyLevel, &earlySendLevel, &lateLevel, &stereoWidth }, rowSlots);
}
