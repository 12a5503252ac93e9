#pragma once

#include "ReverbEngine.h"
#include "dsp/latereverb_f.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The late reverberator as the engine sets it up: its fixed configuration, then
// the user's late settings through the engine's own conversions. Shared by the
// late-decay check tool and the DSP tests.
namespace velmora::test
{
struct LateSettings
{
    const char* name;
    float dampingHz;
    float diffusionPercent;
    float roomSizePercent;
    float decaySeconds;
    float spinHz;
    float wanderPercent;
};

// The late settings of the factory presets, in list order (entry 0 repeats 8).
inline const std::vector<LateSettings>& presetLateSettings()
{
    static const std::vector<LateSettings> table {
        { "Small Room", 8000, 50, 15, 0.3f, 0.5f, 40 },
        { "Small Room (Bright)", 16000, 45, 15, 0.3f, 0.5f, 40 },
        { "Small Room (Dark)", 3600, 60, 15, 0.5f, 1, 20 },
        { "Small Room (Drum)", 6500, 20, 15, 0.3f, 1, 20 },
        { "Small Room (Vocal)", 5500, 70, 15, 0.6f, 2, 0 },
        { "Small Room (Tiled)", 8500, 10, 60, 0.3f, 2, 0 },
        { "Small Room (Wooden)", 9000, 100, 5, 0.3f, 1, 20 },
        { "Medium Room", 8000, 57, 30, 0.6f, 0.5f, 40 },
        { "Medium Room (Bright)", 16000, 52, 30, 0.6f, 0.5f, 40 },
        { "Medium Room (Dark)", 3600, 65, 30, 0.8f, 1, 20 },
        { "Medium Room (Drum)", 6500, 25, 25, 0.6f, 1, 20 },
        { "Medium Room (Vocal)", 5500, 75, 30, 0.9f, 2, 0 },
        { "Medium Room (Tiled)", 8500, 10, 65, 0.6f, 2, 0 },
        { "Medium Room (Wooden)", 9000, 100, 20, 0.6f, 1, 20 },
        { "Large Room", 8000, 64, 45, 1.2f, 0.5f, 40 },
        { "Large Room (Bright)", 16000, 59, 45, 1.2f, 0.5f, 40 },
        { "Large Room (Dark)", 3600, 70, 45, 1.4f, 1, 20 },
        { "Large Room (Drum)", 6500, 30, 35, 1.2f, 1, 20 },
        { "Large Room (Vocal)", 5500, 80, 45, 1.5f, 2, 0 },
        { "Large Room (Tiled)", 8500, 10, 70, 1.2f, 2, 0 },
        { "Large Room (Wooden)", 9000, 100, 35, 1.2f, 1, 20 },
        { "Very Large Room", 8000, 70, 60, 2.0f, 0.5f, 40 },
        { "Very Large Room (Bright)", 16000, 65, 60, 2.0f, 0.5f, 40 },
        { "Very Large Room (Dark)", 3600, 75, 60, 2.2f, 1, 20 },
        { "Very Large Room (Drum)", 6500, 35, 45, 2.0f, 1, 20 },
        { "Very Large Room (Vocal)", 5500, 85, 60, 2.3f, 2, 0 },
        { "Very Large Room (Tiled)", 8500, 10, 75, 2.0f, 2, 0 },
        { "Very Large Room (Wooden)", 9000, 100, 50, 2.0f, 1, 20 },
        { "Shimmer", 8000, 50, 15, 6, 0.5f, 40 },
        { "Live", 9000, 25, 20, 1.5f, 2, 80 },
        { "Echo Chamber", 9000, 20, 30, 4, 2, 80 },
        { "Tunnel", 6000, 80, 65, 8, 0.5f, 10 },
        { "Long Reverb (12s)", 10000, 80, 25, 12, 1, 20 },
        { "Long Reverb (30s)", 9000, 80, 25, 30, 1, 20 },
    };
    return table;
}

inline const LateSettings& longReverb30s() { return presetLateSettings().back(); }

// The settings the engine fixes in its constructor, wet only, at full width.
inline void configureLikeEngine (dsp::latereverb_f& r)
{
    ReverbEngine::configureLate (r);
    r.setWidth (1.0f);
}

inline float roomSizeFactor (float percent) { return ReverbEngine::roomSizeFactor (percent); }

// The engine's conversions of the late settings; the size factor is applied
// last, as the engine applies it at the start of the next block.
inline void applyLateSettings (dsp::latereverb_f& r, const LateSettings& s)
{
    ReverbEngine::applyLateDamping (r, s.dampingHz);
    ReverbEngine::applyLateDiffusion (r, s.diffusionPercent);
    r.setDecayTime (s.decaySeconds);
    ReverbEngine::applyLateSpin (r, s.spinHz);
    ReverbEngine::applyLateWander (r, s.wanderPercent);
    r.setSizeFactor (roomSizeFactor (s.roomSizePercent));
}

// A late reverberator at the given rate and reverb type, ready to process.
inline void prepareLate (dsp::latereverb_f& r, float sampleRate, int reverbType, const LateSettings& s)
{
    configureLikeEngine (r);
    r.setReverbType (reverbType);
    r.setSampleRate (sampleRate);
    applyLateSettings (r, s);
}

// RMS over both channels of consecutive windows of an impulse response.
inline std::vector<double> impulseWindowRms (dsp::latereverb_f& r, float sampleRate, double seconds, double windowSeconds)
{
    constexpr int block = 512;
    std::vector<float> inL (block, 0.0f), inR (block, 0.0f), outL (block), outR (block);
    const auto total = static_cast<long long> (seconds * sampleRate);
    const auto window = static_cast<long long> (windowSeconds * sampleRate);

    std::vector<double> rms;
    double sum = 0.0;
    long long inWindow = 0;
    inL[0] = inR[0] = 1.0f;
    for (long long done = 0; done < total;)
    {
        const int n = static_cast<int> (total - done < block ? total - done : block);
        r.process (inL.data(), inR.data(), outL.data(), outR.data(), n);
        inL[0] = inR[0] = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            sum += static_cast<double> (outL[static_cast<size_t> (i)]) * outL[static_cast<size_t> (i)]
                   + static_cast<double> (outR[static_cast<size_t> (i)]) * outR[static_cast<size_t> (i)];
            if (++inWindow == window)
            {
                rms.push_back (std::sqrt (sum / (2.0 * static_cast<double> (window))));
                sum = 0.0;
                inWindow = 0;
            }
        }
        done += n;
    }
    return rms;
}

// Uniform noise in [-amplitude, amplitude] from a fixed-seed generator.
inline std::vector<float> testNoise (int count, std::uint32_t seed, float amplitude = 0.5f)
{
    std::vector<float> v (static_cast<size_t> (count));
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// Plants values at known ages in a line ahead of one processed sample: the
// value that will be the age-th most recent after that sample's write (age 1,
// the write itself, is left to the processing). indexBefore is the line's write
// (or read) index before the sample. The rest of the line stays as it is.
struct AgePlanter
{
    std::uint32_t seed;

    float at (float* buffer, int indexBefore, int size, int age)
    {
        if (age == 1)
            return 0.0f;
        int i = indexBefore + 1 - age;
        if (i < 0)
            i += size;
        if (buffer[i] == 0.0f)
        {
            seed = seed * 1664525u + 1013904223u;
            buffer[i] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
        }
        return buffer[i];
    }
};

struct StereoOut
{
    std::vector<float> left;
    std::vector<float> right;
};

// Runs the inputs through in blocks of at most blockSize samples.
inline StereoOut render (dsp::reverbbase_f& r, const std::vector<float>& inL, const std::vector<float>& inR, int blockSize = 512)
{
    StereoOut out { std::vector<float> (inL.size()), std::vector<float> (inL.size()) };
    const auto total = static_cast<int> (inL.size());
    for (int done = 0; done < total; done += blockSize)
    {
        const int n = total - done < blockSize ? total - done : blockSize;
        r.process (inL.data() + done, inR.data() + done, out.left.data() + done, out.right.data() + done, n);
    }
    return out;
}

inline double toDb (double rms) { return rms > 0.0 ? 20.0 * std::log10 (rms) : -999.0; }
}
