#include "dsp/allpassdelay_f.h"

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using velmora::dsp::allpassdelay_f;
using namespace velmora::dsp::test;

TEST (AllpassDelay, ImpulseResponse)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (3);
    const auto h = impulseResponse ([&] (float x)
                                    { return ap.process (x); },
                                    7);
    EXPECT_EQ (h, (std::vector<float> { -0.5f, 0, 0, 0.75f, 0, 0, 0.375f }));
}

TEST (AllpassDelay, MagnitudeIsFlat)
{
    for (float g : { -0.7f, 0.3f, 0.5f, 0.75f })
    {
        allpassdelay_f ap;
        ap.setGain (g);
        ap.resize (37);
        EXPECT_NEAR (energy (impulseResponse ([&] (float x)
                                              { return ap.process (x); },
                                              20000)),
                     1.0,
                     1e-5)
            << g;
    }
}

TEST (AllpassDelay, ResizeCarriesTheZeroInputOutput)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (3);
    for (int i = 0; i < 3; ++i)
        ap.buffer[i] = 1.0f;
    ap.resize (5);
    std::vector<float> line; // in read order: where it starts in memory is the line's own choice
    for (int i = 0; i < 5; ++i)
        line.push_back (ap.buffer[(ap.pos + i) % 5]);
    EXPECT_EQ (line, (std::vector<float> { 0, 0, 0.75f, 0.75f, 0.75f }));
    EXPECT_EQ (ap.gain, 0.5f);
}

TEST (AllpassDelay, LineKeepsTheUnflushedValue)
{
    allpassdelay_f ap;
    ap.resize (2);
    const float subnormal = 1.0e-40f;
    EXPECT_EQ (ap.process (subnormal), 0.0f);
    EXPECT_EQ (ap.buffer[0], subnormal);
    ap.process (0.0f);
    EXPECT_EQ (ap.process (0.0f), 0.0f) << "the subnormal leaves the line flushed";
}

TEST (AllpassDelay, ClearAndRelease)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (3);
    ap.process (1.0f);
    ap.process (1.0f);
    ap.clear();
    EXPECT_EQ (ap.pos, 0);
    EXPECT_EQ (energy (impulseResponse ([&] (float x)
                                        { return ap.process (0.0f * x); },
                                        6)),
               0.0);

    ap.release();
    EXPECT_EQ (ap.buffer, nullptr);
    EXPECT_EQ (ap.size, 0);
    EXPECT_EQ (ap.pos, 0);
    ap.clear();
    ap.resize (0);
    EXPECT_EQ (ap.size, 0);
}
