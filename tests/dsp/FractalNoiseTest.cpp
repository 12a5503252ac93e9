/*
 * Checks a noise source that hands out a 32768-entry table one value at a time. Reading with
 * nothing remaining builds a new table first, and `prepare` can do that work ahead of the reads.
 * Each source keeps its own generator state, which starts the same everywhere and runs on through
 * rebuilds and clears. Two new sources given the same calls therefore stay in step, and several
 * tests use one as the reference for another.
 */
#include "dsp/fractalnoise_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using velmora::dsp::fractalnoise_f;

namespace
{
// Returns exactly one table only when `remaining` is 0 at the call; otherwise the values straddle
// two tables.
std::vector<float> readTable (fractalnoise_f& noise)
{
    std::vector<float> values;
    for (int i = 0; i < noise.length; ++i)
        values.push_back (noise.next());
    return values;
}
}

TEST (FractalNoise, Construction)
{
    fractalnoise_f noise;
    EXPECT_EQ (noise.roughness, 0.5f);
    EXPECT_EQ (noise.length, 32768);
    EXPECT_EQ (noise.remaining, 0);
    ASSERT_NE (noise.table.L, nullptr);
    EXPECT_EQ (noise.table.size, 32768);
    EXPECT_EQ (noise.table.L[12345], 0.0f);
}

TEST (FractalNoise, GeneratorIsTheClassicPortableLcg)
{
    fractalnoise_f noise;
    // The C standard's sample rand() started from 1: 1103515245 + 12345 = 1103527590, and dividing
    // by 65536 gives 16838.
    const int expected[] = { 16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086 };
    for (int value : expected)
        EXPECT_EQ (noise.nextRandom(), value);
}

TEST (FractalNoise, TablesAreReadWholeThenRebuilt)
{
    fractalnoise_f noise;
    std::vector<float> previous;
    for (int round = 0; round < 3; ++round)
    {
        const auto values = readTable (noise);
        EXPECT_EQ (values[0], 0.0f) << "round " << round << " starts at 0";
        EXPECT_EQ (noise.remaining, 0) << round;
        for (int i = 0; i < noise.length; ++i)
        {
            const float v = values[static_cast<size_t> (i)];
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << "round " << round << " read " << i;
            // Holds because the last read leaves the table in place; the rebuild waits for the
            // following read.
            ASSERT_EQ (v, noise.table.L[i]) << "round " << round << ": read " << i << " returns entry " << i;
        }
        EXPECT_NE (values, previous) << "round " << round << " is a new table";
        previous = values;
    }
}

TEST (FractalNoise, EachRebuildDrawsOneNumberPerMidpoint)
{
    fractalnoise_f noise;
    fractalnoise_f reference;
    noise.regenerate();
    // Entry 0 is fixed at 0 and draws nothing; the halving levels draw 1 + 2 + 4 + ... + 16384 =
    // 32767.
    for (int i = 0; i < 32767; ++i)
        reference.nextRandom();
    EXPECT_EQ (noise.seed, reference.seed);
}

TEST (FractalNoise, SignalIsSmoothAndJoinsUp)
{
    fractalnoise_f noise;
    const auto values = readTable (noise);
    double meanStep = 0.0;
    for (size_t i = 1; i < values.size(); ++i)
        meanStep += std::abs (values[i] - values[i - 1]);
    meanStep /= static_cast<double> (values.size() - 1);
    EXPECT_LT (meanStep, 0.02) << "white noise in [-1, 1] would step by about 0.67";

    // The last entry is a midpoint next to the circular neighbour t[0] = 0.
    EXPECT_LT (std::abs (values.back()), 0.05f);

    // The first level displaces the middle uniformly by at most 0.8.
    EXPECT_LE (std::abs (values[16384]), 0.8f);
}

TEST (FractalNoise, ClearRebuildsButContinuesTheSequence)
{
    fractalnoise_f noise;
    fractalnoise_f fresh;
    const auto first = readTable (fresh);

    for (int i = 0; i < 100; ++i)
        noise.next();
    noise.clear();
    EXPECT_EQ (noise.remaining, 0);
    EXPECT_EQ (noise.table.L[50], 0.0f);
    EXPECT_EQ (noise.next(), 0.0f);
    EXPECT_NE (noise.table.L[16384], first[16384]) << "the generator is not reseeded";

    fractalnoise_f other;
    EXPECT_EQ (readTable (other), first) << "sources do not share a generator";
}

// Built ahead in blocks of any size, the tables are the ones a source that
// rebuilds on the spot plays, value for value, across refills and a clear.
TEST (FractalNoise, TablesBuiltAheadAreTheSame)
{
    for (int block : { 1, 32, 512, 4096, 40000 })
    {
        fractalnoise_f prepared;
        fractalnoise_f plain;
        int read = 0;
        while (read < 3 * 32768 + 1000)
        {
            // `read` moves in steps of `block`, so exactly one pass falls in this window. With
            // 4096 that is 53248, which is 20480 values into the second table, so the clear drops
            // a partly read one.
            if (read >= 50000 && read < 50000 + block)
            {
                prepared.clear();
                plain.clear();
            }
            prepared.prepare (block);
            for (int i = 0; i < block; ++i, ++read)
                ASSERT_EQ (prepared.next(), plain.next()) << "block " << block << " value " << read;
        }
    }
}
