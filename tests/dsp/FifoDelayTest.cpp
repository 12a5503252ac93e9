#include "dsp/fifodelay_f.h"

#include <gtest/gtest.h>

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
        EXPECT_TRUE (d.pos >= 0 && d.pos < d.size) << row.name;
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
