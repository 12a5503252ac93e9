#pragma once

#include <cmath>
#include <vector>

namespace velmora::dsp::test
{
// Steady-state gain of a per-sample processor for a sine at hz: RMS out over RMS
// in, after a settling time, over a whole number of samples long enough to
// average many periods.
template <typename Process>
double sineGain (Process&& process, double hz, double sampleRate, int settleSamples = 48000, int measureSamples = 96000)
{
    double inEnergy = 0.0;
    double outEnergy = 0.0;
    const double step = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    for (int n = 0; n < settleSamples + measureSamples; ++n)
    {
        const auto x = static_cast<float> (std::sin (step * n));
        const float y = process (x);
        if (n >= settleSamples)
        {
            inEnergy += static_cast<double> (x) * x;
            outEnergy += static_cast<double> (y) * y;
        }
    }
    return std::sqrt (outEnergy / inEnergy);
}

template <typename Process>
std::vector<float> impulseResponse (Process&& process, int length)
{
    std::vector<float> out;
    out.reserve (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        out.push_back (process (n == 0 ? 1.0f : 0.0f));
    return out;
}

inline double energy (const std::vector<float>& v)
{
    double e = 0.0;
    for (float x : v)
        e += static_cast<double> (x) * x;
    return e;
}

// Index of the only non-zero sample, or -1 if there is none or more than one.
inline int onlyNonZero (const std::vector<float>& v)
{
    int found = -1;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
        {
            if (found >= 0)
                return -1;
            found = static_cast<int> (i);
        }
    return found;
}
}
