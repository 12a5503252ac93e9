/*
 * Computes coefficients for the second-order section. Both setters share design, which turns
 * centre, bandwidth and rate into a cosine, alpha and a normalising factor. Neither touches the
 * stored x and y history, so retuning does not restart the filter.
 */
#include "biquadfilter_f.h"

#include <cmath>

namespace velmora::reference::dsp
{
namespace
{
    struct Design
    {
        float c;
        float alpha;
        float k;
    };

    Design design (float centreHz, float bandwidthOctaves, float sampleRate) noexcept
    {
        const auto w = static_cast<float> (static_cast<double> (centreHz) * 2.0 * pi / static_cast<double> (sampleRate));
        const float s = std::sin (w);
        const float c = std::cos (w);
        constexpr double halfLn2 = 0.34657359027997264;
        // centreHz must be above 0, since w / s is 0 / 0 there.
        const auto alpha = static_cast<float> (static_cast<double> (s)
                                               * std::sinh (halfLn2 * static_cast<double> (bandwidthOctaves) * static_cast<double> (w) / static_cast<double> (s)));
        // Dividing by 1 + alpha makes the leading denominator 1, so the section stores no a0.
        const auto k = static_cast<float> (1.0 / (static_cast<double> (alpha) + 1.0));
        return { c, alpha, k };
    }
}

void biquadfilter_f::setLowpassBandwidth (float centreHz, float bandwidthOctaves, float sampleRate) noexcept
{
    const Design d = design (centreHz, bandwidthOctaves, sampleRate);
    // b0 + b1 + b2 comes to 2m, as does 1 + a1 + a2, so the gain at DC is 1.
    const double m = (1.0 - static_cast<double> (d.c)) * static_cast<double> (d.k);
    b0 = static_cast<float> (m * 0.5);
    b2 = b0;
    b1 = static_cast<float> (m);
    a1 = static_cast<float> (-2.0 * static_cast<double> (d.c) * static_cast<double> (d.k));
    a2 = static_cast<float> ((1.0 - static_cast<double> (d.alpha)) * static_cast<double> (d.k));
}

void biquadfilter_f::setAllpass (float centreHz, float bandwidthOctaves, float sampleRate) noexcept
{
    const Design d = design (centreHz, bandwidthOctaves, sampleRate);
    // The numerator is the denominator reversed (b2 is 1 within rounding), which gives all
    // frequencies a gain of 1.
    b0 = static_cast<float> ((1.0 - static_cast<double> (d.alpha)) * static_cast<double> (d.k));
    a2 = b0;
    a1 = static_cast<float> (-2.0 * static_cast<double> (d.c) * static_cast<double> (d.k));
    b1 = a1;
    b2 = static_cast<float> (static_cast<double> (d.k) * (1.0 + static_cast<double> (d.alpha)));
}
}
