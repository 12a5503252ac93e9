#include <gtest/gtest.h>

#include "ParameterSpecs.h"
#include "ReverbEngine.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

// Run under the thread sanitizer in CI: every setter runs on a second thread
// (as the host's message and automation threads call them) while the audio
// thread processes and sets a few itself.
namespace
{
float randomUnit (unsigned& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return (float) (seed >> 8) / (float) (1u << 24);
}

float randomIn (const ParameterSpec& spec, unsigned& seed)
{
    return spec.start + randomUnit (seed) * (spec.end - spec.start);
}

const ParameterSpec& specOf (const char* id)
{
    for (const auto& spec : parameterSpecs)
        if (std::strcmp (spec.id, id) == 0)
            return spec;
    throw std::invalid_argument (id);
}

TEST (EngineConcurrency, SettersRaceTheAudioThread)
{
    auto engine = std::make_unique<ReverbEngine>();
    engine->setSampleRate (48000.0f);
    for (const auto& spec : parameterSpecs)
        ASSERT_NE (ReverbEngine::setterFor (spec.id), nullptr) << spec.id;

    std::atomic<bool> audioDone { false };
    std::atomic<int> sweeps { 0 };
    float last[ParameterIds::count] = {};

    std::thread messageThread (
        [&]
        {
            unsigned seed = 1;
            double tail = 0.0;
            // One more sweep after the audio thread stops, so the last write
            // of every setting is this thread's.
            for (auto done = false; ! done;)
            {
                done = audioDone.load();
                for (int i = 0; i < ParameterIds::count; ++i)
                {
                    last[i] = randomIn (parameterSpecs[i], seed);
                    ((*engine).*ReverbEngine::setterFor (parameterSpecs[i].id)) (last[i]);
                }
                tail += engine->getTailLengthSeconds();
                sweeps.fetch_add (1);
            }
            EXPECT_GT (tail, 0.0);
        });

    std::vector<float> left (512), right (512);
    unsigned seed = 2;
    for (int block = 0; block < 300; ++block)
    {
        // Automation arriving on the audio thread: a level and a room size,
        // overwritten by the other thread's next sweep.
        if (block % 8 == 0)
        {
            engine->setLateLevel (randomIn (specOf (ParameterIds::lateLevel), seed));
            engine->setEarlyRoomSize (randomIn (specOf (ParameterIds::earlyRoomSize), seed));
        }
        for (int i = 0; i < 512; ++i)
        {
            left[(size_t) i] = randomUnit (seed) - 0.5f;
            right[(size_t) i] = randomUnit (seed) - 0.5f;
        }
        engine->process (left.data(), right.data(), left.data(), right.data(), 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]))
                << "block " << block << " sample " << i;
    }
    audioDone.store (true);
    messageThread.join();
    EXPECT_GT (sweeps.load(), 0);

    // Last write wins: once the posting stops, the next block brings the DSP to
    // the final values.
    engine->process (left.data(), right.data(), left.data(), right.data(), 0);
    auto value = [&] (const char* id)
    {
        for (int i = 0; i < ParameterIds::count; ++i)
            if (std::strcmp (parameterSpecs[i].id, id) == 0)
                return last[i];
        return NAN;
    };
    EXPECT_EQ (engine->dryLevel, value (ParameterIds::dryLevel) / 100.0f);
    EXPECT_EQ (engine->lateLevel, value (ParameterIds::lateLevel) / 100.0f);
    EXPECT_EQ (engine->late.decayTime, value (ParameterIds::lateDecay));
    EXPECT_EQ (engine->early.getSizeFactor(), ReverbEngine::roomSizeFactor (value (ParameterIds::earlyRoomSize)));
    EXPECT_EQ (engine->late.getSizeFactor(), ReverbEngine::roomSizeFactor (value (ParameterIds::lateRoomSize)));
    EXPECT_EQ (engine->late.modulationRate, value (ParameterIds::lateSpin));
    EXPECT_EQ (engine->early.getWidth(), value (ParameterIds::stereoWidth) / 50.0f - 1.0f);
}
}
