/*
 * Derives one-pole lowpass and highpass coefficients from a prewarped cutoff.
 */
#include "onepole_f.h"

#include <cmath>

namespace velmora::dsp
{
namespace
{
    // Bilinear prewarp; the argument is rounded to float before the tangent.
    float prewarp (float cutoffHz, float sampleRate) noexcept
    {
        return std::tan (static_cast<float> (static_cast<double> (cutoffHz) * pi / static_cast<double> (sampleRate)));
    }
}

void onepole_f::setLowpass (float cutoffHz, float sampleRate) noexcept
{
    const float t = prewarp (cutoffHz, sampleRate);
    // At a quarter of the sample rate t is about 1, giving b1 and b2 of 0.5 and a2 of 0.
    b1 = t / (t + 1.0f);
    b2 = b1;
    a2 = (1.0f - t) / (t + 1.0f);
}

void onepole_f::setHighpass (float cutoffHz, float sampleRate) noexcept
{
    const float t = prewarp (cutoffHz, sampleRate);
    b1 = 1.0f / (t + 1.0f);
    // Opposite signs make a constant input cancel out.
    b2 = -b1;
    a2 = (1.0f - t) / (t + 1.0f);
}
}
