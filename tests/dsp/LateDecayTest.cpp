/*
 * Drives the late reverberator with long decay settings and checks that its feedback loop loses
 * energy over time. Two tests send in an impulse, collect RMS levels over successive windows and
 * hand them to a shared decay check. The third streams a minute of noise block by block and
 * compares output peaks between the halves of the run. Each combination gets a fresh reverberator,
 * so no tail carries over from one to the next.
 */
#include "LateReverbSetup.h"

#include "dsp/latereverb_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using velmora::dsp::latereverb_f;
using velmora::test::LateSettings;

namespace
{
// From the second window on (the first holds the onset), each must be quieter
// than the one before, and the last clearly below the second.
void expectDecay (const std::vector<double>& rms)
{
    // A fatal assertion here returns from this helper only, not from the test that called it.
    ASSERT_GE (rms.size(), 4u);
    // Two windows of exact zero pass as well, because a tail that has died out completely can't
    // get any quieter.
    for (size_t k = 2; k < rms.size(); ++k)
        EXPECT_TRUE (rms[k] < rms[k - 1] || (rms[k] == 0.0 && rms[k - 1] == 0.0))
            << "window " << k << ": " << velmora::test::toDb (rms[k]) << " dB after " << velmora::test::toDb (rms[k - 1]) << " dB";
    EXPECT_LT (velmora::test::toDb (rms.back()), velmora::test::toDb (rms[1]) - 10.0);
}
} // namespace

// The longest preset once grew without bound after about 30 s: the low boost
// lifted the loop above unity gain at low frequencies.
TEST (LateDecay, LongestPresetDecaysAtBothRatesAndTypes)
{
    for (float rate : { 44100.0f, 48000.0f })
        for (int type : { 2, 30 })
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, type " << type);
            auto late = std::make_unique<latereverb_f>();
            velmora::test::prepareLate (*late, rate, type, velmora::test::longReverb30s());
            expectDecay (velmora::test::impulseWindowRms (*late, rate, 60.0, 10.0));
        }
}

TEST (LateDecay, LongestDecayAtTheRoomSizeExtremes)
{
    struct Row
    {
        const char* name;
        LateSettings settings;
    };
    // In each settings list the fourth value is the room size in percent and the fifth the decay
    // in seconds.
    const Row rows[] = {
        { "30 s, smallest room, bright and modulated", { "", 16000, 100, 0, 30, 5, 100 } },
        { "30 s, largest room", { "", 9000, 80, 100, 30, 1, 20 } },
        { "15 s, smallest room", { "", 9000, 80, 0, 15, 1, 20 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto late = std::make_unique<latereverb_f>();
        velmora::test::prepareLate (*late, 48000.0f, 2, row.settings);
        expectDecay (velmora::test::impulseWindowRms (*late, 48000.0f, 40.0, 10.0));
    }
}

TEST (LateDecay, AMinuteOfNoiseAtTheLongestDecayStaysBounded)
{
    constexpr float rate = 48000.0f;
    constexpr int block = 512;
    const auto noiseL = velmora::test::testNoise (block * 64, 31);
    const auto noiseR = velmora::test::testNoise (block * 64, 32);
    for (int type : { 2, 30 })
    {
        SCOPED_TRACE (type);
        auto late = std::make_unique<latereverb_f>();
        velmora::test::prepareLate (*late, rate, type, velmora::test::longReverb30s());
        std::vector<float> outL (block), outR (block);
        float peakFirst = 0.0f;
        float peakLast = 0.0f;
        // 60 s at 48 kHz is 2880000 samples, or 5625 blocks of 512.
        const int blocks = static_cast<int> (60.0f * rate) / block;
        for (int b = 0; b < blocks; ++b)
        {
            // The noise is 64 blocks long and repeats: block 63 starts at 32256, block 64 at 0
            // again.
            const auto offset = static_cast<size_t> ((b % 64) * block);
            late->process (noiseL.data() + offset, noiseR.data() + offset, outL.data(), outR.data(), block);
            float peak = 0.0f;
            for (int i = 0; i < block; ++i)
            {
                // Checked before the peak is taken, since comparisons with NaN are false and
                // std::max would pass over it.
                ASSERT_TRUE (std::isfinite (outL[static_cast<size_t> (i)]) && std::isfinite (outR[static_cast<size_t> (i)]));
                peak = std::max ({ peak, std::abs (outL[static_cast<size_t> (i)]), std::abs (outR[static_cast<size_t> (i)]) });
            }
            (b < blocks / 2 ? peakFirst : peakLast) = std::max (b < blocks / 2 ? peakFirst : peakLast, peak);
        }
        EXPECT_LT (peakLast, 20.0f);
        // A steady state, not a rise: the second half peaks no higher than twice the first.
        EXPECT_LT (peakLast, 2.0f * peakFirst);
    }
}
