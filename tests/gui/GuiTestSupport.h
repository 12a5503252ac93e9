#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Rendered images go to the build tree as test artefacts, to be looked at.
namespace guitest
{
inline juce::File artefactDirectory()
{
    juce::File dir (VELMORA_ARTEFACT_DIR);
    dir.createDirectory();
    return dir;
}

inline bool writePng (const juce::Image& image, const juce::String& fileName)
{
    auto file = artefactDirectory().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// The image laid over an opaque backdrop, so transparent corners show.
inline juce::Image onBackdrop (const juce::Image& image, juce::Colour backdrop, int scale = 1)
{
    juce::Image result (juce::Image::ARGB, image.getWidth() * scale, image.getHeight() * scale, true);
    juce::Graphics g (result);
    g.fillAll (backdrop);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float) scale), false);
    return result;
}
}
