/*
 * Turns a cutoff into the DC blocker's pole radius.
 */
#include "dcblocker_f.h"

#include <cmath>

namespace velmora::reference::dsp
{
void dcblocker_f::setCutoff (float cutoffHz, float sampleRate) noexcept
{
    const float ratio = 2.0f * cutoffHz / sampleRate;
    const double w = pi * static_cast<double> (ratio);
    const double root3 = std::sqrt (3.0);
    const double sinW = std::sin (w);
    // 4 Hz at 44100 Hz gives about 0.999; a sixth of the rate gives 0.
    gain = static_cast<float> ((root3 - 2.0 * sinW) / (sinW + root3 * std::cos (w)));
}
}
