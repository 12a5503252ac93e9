/*
 * Builds the late-reverberation card from seven slider rows, each bound to one parameter, with its
 * own icon and help text. After construction the rows exchange values with the parameter state
 * directly, and this class only paints the card and hands the rows to SectionLayout. The parameter
 * state has to outlive the section, since the rows' attachments stay connected to it.
 */
#include "LateSection.h"

#include "BinaryData.h"
#include "ParameterIds.h"
#include "SectionLayout.h"

// Each ID must name a parameter present in parameterState, because SliderComponent reads that
// parameter's label and name while it is being built. The order here follows the member
// declarations; the order on screen is chosen in resized().
LateSection::LateSection (juce::AudioProcessorValueTreeState& parameterState)
    : lateDamping (parameterState,
                   ParameterIds::lateDamping,
                   BinaryData::parameter_damping_svg,
                   BinaryData::parameter_damping_svgSize,
                   "Damping determines the frequency at which the higher frequencies of the late reverberation are cut off. Higher values produce a brighter sound. Lower values produce a darker sound.")
    , lateDiffusion (parameterState,
                     ParameterIds::lateDiffusion,
                     BinaryData::parameter_diffusion_svg,
                     BinaryData::parameter_diffusion_svgSize,
                     "Diffusion determines the dispersion of the late reverberation. Higher values produce more dispersion and sound smoother.")
    , latePredelay (parameterState,
                    ParameterIds::latePredelay,
                    BinaryData::parameter_predelay_svg,
                    BinaryData::parameter_predelay_svgSize,
                    "Predelay determines the time between the dry signal and the beginning of the late reverberation. Higher values increase the time and make the virtual room appear larger.")
    , lateRoomSize (parameterState,
                    ParameterIds::lateRoomSize,
                    BinaryData::parameter_room_size_svg,
                    BinaryData::parameter_room_size_svgSize,
                    "Room Size determines the size of the virtual room in which the late reverberation appears. Higher values give the impression of a larger room.")
    , lateDecay (parameterState,
                 ParameterIds::lateDecay,
                 BinaryData::parameter_decay_svg,
                 BinaryData::parameter_decay_svgSize,
                 "Decay is the time needed for the late reverberation to fade away. Higher values increase the time and make the virtual room appear larger.")
    , lateSpin (parameterState,
                ParameterIds::lateSpin,
                BinaryData::parameter_spin_svg,
                BinaryData::parameter_spin_svgSize,
                "Spin determines the modulation rate of the late reverberation. Higher values produce more movement within the late reverberation.")
    , lateWander (parameterState,
                  ParameterIds::lateWander,
                  BinaryData::parameter_wander_svg,
                  BinaryData::parameter_wander_svgSize,
                  "Wander determines the strength of the late reverberation modulation. Higher values make the movement more audible.")
{
    // SectionLayout::layOut measures this text in this font to place the info button beside it, so
    // both are set before the first layout. Changing either later needs another resized() call.
    titleLabel.setText ("Late Reverb", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (26.0f));
    addAndMakeVisible (titleLabel);

    // Data that cannot be parsed gives a null drawable, and the button then simply has no image.
    // setImages makes its own copy, so the local drawable may be destroyed at the end of the
    // statement.
    if (auto infoIcon = juce::Drawable::createFromImageData (BinaryData::info_svg, BinaryData::info_svgSize))
        infoButton.setImages (infoIcon.get());
    infoButton.setTooltip ("Late reverberation is produced by the sound bouncing around the room several times, creating a very high density of echoes before returning to the listener's ear.");
    addAndMakeVisible (infoButton);

    addAndMakeVisible (lateDamping);
    addAndMakeVisible (lateDiffusion);
    addAndMakeVisible (latePredelay);
    addAndMakeVisible (lateRoomSize);
    addAndMakeVisible (lateDecay);
    addAndMakeVisible (lateSpin);
    addAndMakeVisible (lateWander);
}

void LateSection::paint (juce::Graphics& g)
{
    SectionLayout::paintCard (g, *this);
}

void LateSection::resized()
{
    // At the editor's default size this card is 714 high, so a slot is (714 - 5) / 9 = 78 pixels.
    // The title and seven rows take 624 of them and the last 90 stay empty. The nine slots equal
    // the six of the output card plus the three of the early card beside it, which keeps slider
    // rows in both columns nearly the same height.
    SectionLayout::layOut (*this, titleLabel, infoButton, { &lateRoomSize, &lateDecay, &latePredelay, &lateDamping, &lateDiffusion, &lateSpin, &lateWander }, rowSlots);
}
