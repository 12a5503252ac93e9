#include <gtest/gtest.h>

#include "PluginProcessor.h"

#include <atomic>
#include <cmath>
#include <thread>

// Every parameter moves on a second thread while the audio thread processes (and
// automates a few itself, as hosts do), through the host's parameter objects.
// The thread sanitizer runs the engine's own test of the same (tests/engine).
namespace
{
float randomNormalised (unsigned& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return (float) (seed >> 8) / (float) (1u << 24);
}

TEST (Concurrency, ParametersMoveWhileBlocksRun)
{
    ReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), ParameterIds::count);

    std::atomic<bool> audioDone { false };
    std::atomic<int> sweeps { 0 };

    auto moveEveryParameter = [&]
    {
        unsigned seed = 1;
        double tail = 0.0;
        while (! audioDone.load())
        {
            for (auto* p : params)
                p->setValueNotifyingHost (randomNormalised (seed));
            tail += processor.getTailLengthSeconds();
            sweeps.fetch_add (1);
        }
        EXPECT_GT (tail, 0.0);
    };
    std::thread messageThread (moveEveryParameter);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    unsigned seed = 2;
    const int blocks = 300;
    for (int block = 0; block < blocks; ++block)
    {
        // Automation arriving on the audio thread: a level and a room size.
        if (block % 8 == 0)
        {
            processor.getParameterState().getParameter ("lateLevel")->setValueNotifyingHost (randomNormalised (seed));
            processor.getParameterState().getParameter ("earlyRoomSize")->setValueNotifyingHost (randomNormalised (seed));
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, randomNormalised (seed) - 0.5f);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << " sample " << i;
    }
    audioDone.store (true);
    messageThread.join();
    EXPECT_GT (sweeps.load(), 0);

    // Last write wins: once the posting stops, the next block brings the DSP to
    // the parameters' final values.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    auto& state = processor.getParameterState();
    auto& engine = processor.getEngine();
    auto value = [&] (const char* id)
    { return state.getRawParameterValue (id)->load(); };
    EXPECT_EQ (engine.dryLevel, value ("dryLevel") / 100.0f);
    EXPECT_EQ (engine.late.decayTime, value ("lateDecay"));
    EXPECT_EQ (engine.early.getSizeFactor(), ReverbEngine::roomSizeFactor (value ("earlyRoomSize")));
    EXPECT_EQ (engine.late.getSizeFactor(), ReverbEngine::roomSizeFactor (value ("lateRoomSize")));
    EXPECT_EQ (engine.late.modulationRate, value ("lateSpin"));
    EXPECT_EQ (engine.early.getWidth(), value ("stereoWidth") / 50.0f - 1.0f);
}
}
