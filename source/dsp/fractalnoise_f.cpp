#include "fractalnoise_f.h"

#include <cmath>

namespace velmora::dsp
{
fractalnoise_f::fractalnoise_f()
{
    table.allocate (length);
    ahead.allocate (length);
}

void fractalnoise_f::regenerate() noexcept
{
    buildAhead (length);
    table.swap (ahead);
    aheadBuilt = 0;
    aheadStarted = false;
    aheadComplete = false;
}

void fractalnoise_f::prepare (int samples) noexcept
{
    const int midpoints = length - 1;
    const int left = remaining - samples;
    const int due = left <= 0 ? midpoints : midpoints - left;
    if (due > aheadBuilt)
        buildAhead (due - aheadBuilt);
}

// The midpoint-displacement levels of a whole rebuild, resumable after any
// midpoint: t[0] = 0, then level by level each segment's midpoint from its two
// ends (the last segment wrapping to t[0]) plus a uniform displacement that
// shrinks by 2^h per level.
void fractalnoise_f::buildAhead (int units) noexcept
{
    if (aheadComplete)
        return;

    float* t = ahead.L;
    const int n = length;
    if (! aheadStarted)
    {
        aheadStarted = true;
        t[0] = 0.0f;
        // 0.8 for h = 0.5
        aheadScale = static_cast<float> (static_cast<double> (roughness * roughness) * 2.0 + 0.3);
        if (n <= 1)
        {
            aheadComplete = true;
            return;
        }
        aheadRatio = std::pow (2.0f, roughness);
        aheadStep = n;
        aheadHalf = aheadStep / 2;
        aheadSegments = n / aheadStep;
        aheadSegment = 0;
    }

    while (units > 0)
    {
        if (aheadSegment < aheadSegments)
        {
            // The rest of this level, or as much of it as is due, in locals:
            // stores into the table cannot alias them.
            const int step = aheadStep;
            const int half = aheadHalf;
            const double spread = 2.0 * static_cast<double> (aheadScale);
            const int first = aheadSegment;
            const int last = aheadSegments - first < units ? aheadSegments : first + units;
            std::uint32_t s = seed;
            for (int k = first; k < last; ++k)
            {
                const int r = nextRandom (s);
                const float leftValue = t[k * step];
                int rightPos = (k + 1) * step;
                if (rightPos >= n)
                    rightPos -= n;
                const float right = t[rightPos];
                auto v = static_cast<float> (static_cast<double> (leftValue + right) * 0.5 + (static_cast<double> (r) - 16383.5) * spread / 32767.0);
                v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
                t[k * step + half] = v;
            }
            seed = s;
            aheadSegment = last;
            aheadBuilt += last - first;
            units -= last - first;
            continue;
        }

        aheadStep = aheadHalf;
        aheadScale = aheadScale / aheadRatio;
        if (! (aheadHalf > 1))
        {
            aheadComplete = true;
            return;
        }
        aheadHalf = aheadStep / 2;
        aheadSegments = n / aheadStep;
        aheadSegment = 0;
    }
}
}
