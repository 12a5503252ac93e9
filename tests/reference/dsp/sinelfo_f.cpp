/*
 * Turns a frequency in hertz into the fixed rotation that next() applies once per sample.
 */
#include "sinelfo_f.h"

#include <cmath>

namespace velmora::reference::dsp
{
void sinelfo_f::setFrequency (float hz, float sampleRate) noexcept
{
    frequency = hz / sampleRate;
    const auto w = static_cast<float> (static_cast<double> (frequency) * 2.0 * pi);
    cosStep = std::cos (w);
    sinStep = std::sin (w);
}
}
