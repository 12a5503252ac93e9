#include "dsp/fifodelay_f.h"
#include "dsp/silence_f.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

using velmora::dsp::fifodelay_f;

namespace
{
std::vector<float> run (fifodelay_f& d, const std::vector<float>& in)
{
    std::vector<float> out;
    for (float x : in)
        out.push_back (d.process (x));
    return out;
}
}

TEST (FifoDelay, EmptyLineIsPassThrough)
{
    fifodelay_f d;
    EXPECT_EQ (run (d, { 1, -2, 3 }), (std::vector<float> { 1, -2, 3 }));
}

TEST (FifoDelay, DelaysBySize)
{
    fifodelay_f d;
    d.resize (3);
    EXPECT_EQ (run (d, { 1, 2, 3, 4, 5 }), (std::vector<float> { 0, 0, 0, 1, 2 }));
}

TEST (FifoDelay, ResizeExamples)
{
    struct Row
    {
        const char* name;
        int from;
        std::vector<float> held; // oldest first
        int to;
        std::vector<float> next;
    };
    const Row rows[] = {
        { "grow 3 to 5", 3, { 1, 2, 3 }, 5, { 0, 0, 1, 2, 3, 0 } },
        { "shrink 5 to 2", 5, { 1, 2, 3, 4, 5 }, 2, { 4, 5, 0 } },
        { "same length", 3, { 1, 2, 3 }, 3, { 1, 2, 3, 0 } },
    };
    for (const auto& row : rows)
    {
        fifodelay_f d;
        d.resize (row.from);
        run (d, row.held);
        d.resize (row.to);
        EXPECT_EQ (d.size, row.to) << row.name;
        EXPECT_TRUE (d.pos >= 0 && d.pos < d.capacity) << row.name;
        EXPECT_EQ (run (d, std::vector<float> (row.next.size(), 0.0f)), row.next) << row.name;
    }
}

TEST (FifoDelay, NonPositiveResizeIsIgnored)
{
    fifodelay_f d;
    d.resize (10);
    d.process (1.0f);
    d.resize (0);
    d.resize (-4);
    EXPECT_EQ (d.size, 10);
    const auto out = run (d, std::vector<float> (10, 0.0f));
    EXPECT_EQ (out[9], 1.0f);
}

TEST (FifoDelay, ClearAndRelease)
{
    fifodelay_f d;
    d.resize (4);
    run (d, { 1, 2, 3, 4, 5 });
    d.clear();
    EXPECT_EQ (d.pos, 0);
    EXPECT_EQ (run (d, { 9, 0, 0, 0, 0 }), (std::vector<float> { 0, 0, 0, 0, 9 }));

    d.release();
    EXPECT_EQ (d.buffer, nullptr);
    EXPECT_EQ (d.size, 0);
    EXPECT_EQ (d.pos, 0);
    EXPECT_EQ (d.process (2.5f), 2.5f);
    d.clear();
}

// A growth past the reserved ring moves the line, oldest first, into a larger
// one; the write position had wrapped, so the line was in two parts.
TEST (FifoDelay, GrowingPastTheRingKeepsTheLine)
{
    fifodelay_f d;
    d.resize (100);
    for (int i = 1; i <= 250; ++i)
        d.process ((float) i);
    const int oldCapacity = d.capacity;
    d.resize (1000);
    ASSERT_GT (d.capacity, oldCapacity);
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ (d.process (0.0f), 0.0f) << i;
    for (int i = 151; i <= 250; ++i)
        ASSERT_EQ (d.process (0.0f), (float) i);
}

// The ring is larger than the line and keeps what a shrink dropped: a later
// growth must read zeros there, not the old samples. Random lazy resizes (some
// past the capacity, which re-lays the ring out), pass-through and runs of any
// length, checked at the read and at taps across the whole line against a
// plain queue.
TEST (FifoDelay, LazyResizesMatchAQueue)
{
    fifodelay_f d;
    std::deque<float> model; // oldest first
    std::uint32_t seed = 12345u;
    auto next = [&seed] (std::uint32_t range)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    float x = 0.0f;
    for (int step = 0; step < 3000; ++step)
    {
        const auto op = next (10);
        if (op == 0)
        {
            d.makePassThrough();
            model.clear();
        }
        else if (op < 4)
        {
            // Mostly inside the first capacity, now and then far beyond it.
            const int n = 1 + (int) next (next (8) == 0 ? 700 : 90);
            d.resizeLazily (n);
            while ((int) model.size() < n)
                model.push_front (0.0f);
            while ((int) model.size() > n)
                model.pop_front();
        }
        const int count = 1 + (int) next (70);
        const int size = (int) model.size();
        const int taps[] = { 1, size / 2 + 1, size };
        d.prepareReads (count, { taps[0], taps[1], taps[2] });
        for (int i = 0; i < count; ++i)
        {
            x += 1.0f;
            const float expected = size == 0 ? x : model.front();
            if (size > 0)
            {
                model.pop_front();
                model.push_back (x);
            }
            ASSERT_EQ (d.process (x), expected) << "step " << step;
            for (int t : taps)
                if (size > 0)
                    ASSERT_EQ (d.tap (t), model[(std::size_t) (size - t)]) << "step " << step << " age " << t;
        }
    }
    EXPECT_GT (d.capacity, 512);
}

// A line at rest holds only zeros and values below the floor, and its ring may
// still hold older samples ahead of the writes (here from before a shrink).
// Resting advances, however they are cut, write the zeros processing +0 would
// write, through and past one pass round the ring.
TEST (FifoDelay, RestingAdvancesStoreWhatSilenceWould)
{
    struct Row
    {
        int size;
        int shrinkTo;
        std::vector<int> runs;
    };
    const Row rows[] = {
        { 60, 5, { 3, 40, 17, 200 } },
        { 100, 64, { 1000 } },
        { 128, 100, { 27, 1, 100, 64 } },
        { 10, 10, { 7, 7, 7 } },
    };
    for (const auto& row : rows)
    {
        fifodelay_f resting, playing;
        for (fifodelay_f* d : { &resting, &playing })
        {
            d->resize (row.size);
            for (int i = 0; i < 3 * row.size; ++i)
                d->process ((float) (i + 1));
            d->resize (row.shrinkTo);
            for (int i = 0; i < row.shrinkTo; ++i)
                d->process (0.0f);
        }
        ASSERT_TRUE (velmora::dsp::silence::belowFloor (velmora::dsp::silence::lineOf (resting), 0, resting.size));
        int stale = resting.capacity;
        for (int n : row.runs)
        {
            velmora::dsp::silence::advance (resting, n, stale);
            for (int i = 0; i < n; ++i)
                playing.process (0.0f);
            ASSERT_EQ (resting.pos, playing.pos);
            for (int t = 1; t <= row.shrinkTo; ++t)
                ASSERT_EQ (resting.tap (t), 0.0f) << row.size << " age " << t;
            // What a later growth would read: the ring beyond the line as processing left it.
            for (int i = 0; i < resting.capacity; ++i)
                ASSERT_EQ (resting.buffer[i], playing.buffer[i]) << row.size << " at " << i;
        }
    }
}
