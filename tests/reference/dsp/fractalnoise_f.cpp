/*
 * Fills the noise table by midpoint displacement: each pass sets the middle of every segment to
 * the average of its ends plus a random offset, then halves the segments and rescales the offset.
 */
#include "fractalnoise_f.h"

#include <cmath>

namespace velmora::reference::dsp
{
fractalnoise_f::fractalnoise_f() { table.allocate (length); }

void fractalnoise_f::regenerate() noexcept
{
    float* t = table.L;
    const int n = length;
    const float h = roughness;

    t[0] = 0.0f;
    // 0.8 for h = 0.5
    auto scale = static_cast<float> (static_cast<double> (h * h) * 2.0 + 0.3);
    if (n <= 1)
        return;

    const float ratio = std::pow (2.0f, h);
    // length must be a power of two, or the halving would leave slots unset.
    int step = n;
    int half = 0;
    do
    {
        half = step / 2;
        const int segments = n / step;
        for (int k = 0; k < segments; ++k)
        {
            const int r = nextRandom();
            const float left = t[k * step];
            int rightPos = (k + 1) * step;
            if (rightPos >= n)
                rightPos -= n; // the last segment wraps to t[0]
            const float right = t[rightPos];
            // r maps onto -scale to +scale: with roughness 0.5 the first pass spans 0.8 either
            // way, the second about 0.57.
            auto v = static_cast<float> (static_cast<double> (left + right) * 0.5
                                         + (static_cast<double> (r) - 16383.5) * (2.0 * static_cast<double> (scale)) / 32767.0);
            v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
            t[k * step + half] = v;
        }
        step = half;
        scale = scale / ratio;
    } while (half > 1);
}
}
