#pragma once

#include "FactoryPresets.h"
#include "ReverbEngine.h"
#include "dsp/latereverb_f.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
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

// A parameter's value in a preset file's text (<PARAM id="..." value="..."/>),
// read through double as the framework reads it.
inline float presetValue (const char* xml, const char* id)
{
    const std::string key = std::string ("id=\"") + id + "\"";
    const char* element = std::strstr (xml, key.c_str());
    const char* value = element != nullptr ? std::strstr (element, "value=\"") : nullptr;
    if (value == nullptr || value > std::strstr (element, "/>"))
        throw std::runtime_error (std::string ("a factory preset has no ") + id);
    return static_cast<float> (std::strtod (value + 7, nullptr));
}

// The late settings of the factory presets, in list order, read from the
// preset files the plug-in embeds (without its default entry, which repeats
// Medium Room).
inline const std::vector<LateSettings>& presetLateSettings()
{
    static const std::vector<LateSettings> table = []
    {
        std::vector<LateSettings> settings;
        for (const auto& preset : presets::factoryPresets)
            settings.push_back ({ preset.name,
                                  presetValue (preset.xml, "lateDamping"),
                                  presetValue (preset.xml, "lateDiffusion"),
                                  presetValue (preset.xml, "lateRoomSize"),
                                  presetValue (preset.xml, "lateDecay"),
                                  presetValue (preset.xml, "lateSpin"),
                                  presetValue (preset.xml, "lateWander") });
        return settings;
    }();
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
