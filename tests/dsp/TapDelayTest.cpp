/*
 * Checks tapdelay_f as a ring buffer addressed by age, where tap(0) is the newest sample and
 * process returns the one written size calls earlier. The write index moves downwards and wraps,
 * so several tests write more samples than the line holds. Resizing and clearing are judged
 * through the taps.
 */
#include "dsp/tapdelay_f.h"

#include <gtest/gtest.h>

#include <vector>

using velmora::dsp::tapdelay_f;

TEST (TapDelay, Defaults)
{
    tapdelay_f d;
    EXPECT_EQ (d.getSampleRate(), 48000.0f);
    EXPECT_FALSE (d.getPrimeLengths());
    EXPECT_EQ (d.size, 0);
    d.setSampleRate (96000.0f);
    d.setPrimeLengths (true);
    EXPECT_EQ (d.getSampleRate(), 96000.0f);
    EXPECT_TRUE (d.getPrimeLengths());
}

// Three writes into four slots leave the oldest age at 0, the value a new line holds.
TEST (TapDelay, TapsReadByAge)
{
    tapdelay_f d;
    d.resize (4);
    for (float x : { 1.0f, 2.0f, 3.0f })
        d.process (x);
    const float expected[] = { 3, 2, 1, 0 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (d.tap (k), expected[k]) << k;
}

TEST (TapDelay, ProcessReturnsTheSampleWrittenSizeCallsEarlier)
{
    tapdelay_f d;
    d.resize (4);
    for (int n = 0; n < 20; ++n)
    {
        const float out = d.process (static_cast<float> (n + 1));
        // The first four calls return the initial zeros; at n = 4 the 1 written at n = 0 comes
        // out.
        EXPECT_EQ (out, n < 4 ? 0.0f : static_cast<float> (n - 3)) << n;
    }
}

// A line that was never resized has no storage, so process returns its input, and clear() must
// cope with that state too.
TEST (TapDelay, UnsizedLinePassesThrough)
{
    tapdelay_f d;
    EXPECT_EQ (d.process (0.75f), 0.75f);
    EXPECT_EQ (d.process (-2.0f), -2.0f);
    d.clear();
}

TEST (TapDelay, MsToSamples)
{
    struct Row
    {
        const char* name;
        float rate;
        float ms;
        bool prime;
        int expected;
    };
    // Milliseconds are truncated to samples before any prime rounding: 0.99 ms at 48 kHz is 47.52,
    // so 47. With primes on, 48 becomes 53 and 0 becomes 1.
    const Row rows[] = {
        { "10 ms at 44.1k", 44100.0f, 10.0f, false, 441 },
        { "10 ms at 44.1k, prime", 44100.0f, 10.0f, true, 443 },
        { "1 ms at 48k", 48000.0f, 1.0f, false, 48 },
        { "1 ms at 48k, prime", 48000.0f, 1.0f, true, 53 },
        { "truncates", 48000.0f, 0.99f, false, 47 },
        { "zero, prime", 48000.0f, 0.0f, true, 1 },
    };
    for (const auto& row : rows)
    {
        tapdelay_f d;
        d.setSampleRate (row.rate);
        d.setPrimeLengths (row.prime);
        EXPECT_EQ (d.msToSamples (row.ms), row.expected) << row.name;
    }
}

TEST (TapDelay, ClearKeepsTheWritePosition)
{
    tapdelay_f d;
    d.resize (4);
    for (float x : { 1.0f, 2.0f, 3.0f })
        d.process (x);
    const int index = d.index;
    d.clear();
    EXPECT_EQ (d.index, index);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (d.tap (k), 0.0f) << k;

    d.process (9.0f);
    // The index steps down by one per write and goes from 0 to 3, the last slot of this
    // four-sample line.
    EXPECT_EQ (d.index, index == 0 ? 3 : index - 1);
    EXPECT_EQ (d.tap (0), 9.0f);
}

TEST (TapDelay, ResizeKeepsHistory)
{
    struct Row
    {
        const char* name;
        int from;
        int written; // samples 1, 2, ... written before the resize
        int to;
    };
    const Row rows[] = {
        { "grow, unwrapped", 4, 3, 7 },
        { "grow, wrapped", 4, 10, 7 },
        { "shrink, wrapped", 8, 13, 3 },
        { "same", 5, 9, 5 },
        { "first sizing", 0, 0, 6 },
    };
    for (const auto& row : rows)
    {
        tapdelay_f d;
        if (row.from > 0)
            d.resize (row.from);
        for (int n = 1; n <= row.written; ++n)
            d.process (static_cast<float> (n));

        // Ages before the resize; ages past what was written hold zeros.
        auto oldAge = [&] (int age)
        { return age < row.written ? static_cast<float> (row.written - age) : 0.0f; };

        d.resize (row.to);
        ASSERT_EQ (d.size, row.to) << row.name;
        // Growing a used line puts the new zeros at the youngest ages and makes the old samples
        // older. From 4 to 7 after ten writes the shift is 3: ages 0 to 2 read 0 and ages 3 to 6
        // read 10, 9, 8, 7. Shrinking keeps the newest samples at their ages.
        const int shift = row.to > row.from && row.from > 0 ? row.to - row.from : 0;
        for (int k = 0; k < row.to; ++k)
        {
            float expected = 0.0f;
            if (row.from > 0 && k >= shift)
                expected = oldAge (k - shift);
            EXPECT_EQ (d.tap (k), expected) << row.name << " age " << k;
        }
    }
}

// Sizes of 0 and below must leave both the length and the stored samples alone.
TEST (TapDelay, NonPositiveResizeIsIgnored)
{
    tapdelay_f d;
    d.resize (5);
    d.process (1.0f);
    d.resize (0);
    d.resize (-1);
    EXPECT_EQ (d.size, 5);
    EXPECT_EQ (d.tap (0), 1.0f);
}
