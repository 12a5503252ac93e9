#include "onepole_f.h"

#include <cmath>

namespace velmora::reference::dsp
{
namespace
{
    // Bilinear prewarp; the argument is rounded to float before the tangent.
    // At half the rate that argument lies just past pi/2, where tanf is huge and
    // negative (glibc: -22877334); the sign would put the pole outside the unit
    // circle (|a2| = 1 + 2^-23) and the filter would grow without bound over
    // minutes. The magnitude is the very large tangent the design stands for.
    float prewarp (float cutoffHz, float sampleRate) noexcept
    {
        const float t = std::tan (static_cast<float> (static_cast<double> (cutoffHz) * pi / static_cast<double> (sampleRate)));
        return t < 0.0f ? -t : t;
    }
}

void onepole_f::setLowpass (float cutoffHz, float sampleRate) noexcept
{
    const float t = prewarp (cutoffHz, sampleRate);
    b1 = t / (t + 1.0f);
    b2 = b1;
    a2 = (1.0f - t) / (t + 1.0f);
}

void onepole_f::setHighpass (float cutoffHz, float sampleRate) noexcept
{
    const float t = prewarp (cutoffHz, sampleRate);
    b1 = 1.0f / (t + 1.0f);
    b2 = -b1;
    a2 = (1.0f - t) / (t + 1.0f);
}
}
