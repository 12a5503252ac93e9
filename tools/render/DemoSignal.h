#pragma once

#include <vector>

// The built-in demo that velmora-render plays when it is given no input file:
// a few plucked notes, a snare-like burst and a sung vowel, each followed by
// silence so the reverb's tail can be heard. Mono, deterministic (fixed seed).
namespace velmora::render
{
struct DemoSignal
{
    double sampleRate = 48000.0;
    std::vector<float> samples;
};

DemoSignal makeDemoSignal (double sampleRate);
}
