// Every fixed-line block keeps its history over a resize in the same way: on
// growth the stored samples come out later by the growth, on a shrink the
// newest survive. The modulated and nested blocks restart from silence.
#include "HeapCounter.h"
#include "dsp/allpassdelay_f.h"
#include "dsp/dampedcomb_f.h"
#include "dsp/fifodelay_f.h"
#include "dsp/modallpass_f.h"
#include "dsp/nestedallpass2_f.h"
#include "dsp/nestedallpass3_f.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

using namespace velmora::dsp;

namespace
{
struct Row
{
    const char* name;
    int from;
    int written; // samples 1, 2, ... written before the resize; more than `from` wraps
    int to;
};

const Row rows[] = {
    { "grow, unwrapped", 4, 3, 9 },
    { "grow, wrapped", 5, 13, 8 },
    { "grow by one", 6, 6, 7 },
    // The newer part the shorter, and shorter or longer than the growth.
    { "grow, newer part shorter than the growth", 10, 12, 13 },
    { "grow, newer part longer than the growth", 10, 14, 12 },
    { "shrink, wrapped", 9, 20, 4 },
    { "shrink to one", 5, 7, 1 },
    { "same length", 6, 10, 6 },
};

// Outputs expected for zero input after the resize, `to` + 3 of them.
std::vector<float> expectedAfterResize (const Row& row)
{
    std::vector<float> held; // the old line, oldest first
    for (int age = row.from - 1; age >= 0; --age)
        held.push_back (age < row.written ? static_cast<float> (row.written - age) : 0.0f);

    std::vector<float> out;
    if (row.to >= row.from)
    {
        out.assign (static_cast<size_t> (row.to - row.from), 0.0f);
        out.insert (out.end(), held.begin(), held.end());
    }
    else
    {
        out.assign (held.end() - row.to, held.end());
    }
    out.insert (out.end(), 3, 0.0f);
    return out;
}

// With `reserved`, memory for more than both lengths is reserved halfway
// through the writes: the reservation keeps the line as it is, and the resize
// then re-lengths it in place, allocating nothing.
template <typename Block, typename Process>
void checkCarryOver (const char* blockName, float feedback, Process process)
{
    for (const bool reserved : { false, true })
    {
        for (const auto& row : rows)
        {
            Block block;
            if constexpr (std::is_same_v<Block, dampedcomb_f>)
                block.setFeedback (feedback);
            block.resize (row.from);
            for (int n = 1; n <= row.written; ++n)
            {
                if (reserved && n == row.written / 2 + 1)
                    block.reserve (row.from + row.to + 3);
                process (block, static_cast<float> (n));
            }
            const auto before = velmora::test::heap::allocations();
            block.resize (row.to);
            if (reserved)
                EXPECT_EQ (velmora::test::heap::allocations(), before) << blockName << ": " << row.name;

            const auto expected = expectedAfterResize (row);
            std::vector<float> out;
            for (size_t i = 0; i < expected.size(); ++i)
                out.push_back (process (block, 0.0f));
            EXPECT_EQ (out, expected) << blockName << ": " << row.name << (reserved ? ", reserved" : "");
        }
    }
}
}

TEST (ResizeCarryOver, FixedLinesKeepTheirHistory)
{
    checkCarryOver<fifodelay_f> ("fifodelay_f", 0.0f, [] (fifodelay_f& d, float x)
                                 { return d.process (x); });
    checkCarryOver<allpassdelay_f> ("allpassdelay_f, gain 0", 0.0f, [] (allpassdelay_f& d, float x)
                                    { return d.process (x); });
    checkCarryOver<dampedcomb_f> ("dampedcomb_f, feedback 0", 0.0f, [] (dampedcomb_f& d, float x)
                                  { return d.process (x); });
    // With feedback 1 the delayed sample is out - in.
    checkCarryOver<dampedcomb_f> ("dampedcomb_f feed-forward, feedback 1", 1.0f, [] (dampedcomb_f& d, float x)
                                  { return d.processFeedForward (x) - x; });
}

TEST (ResizeCarryOver, AllpassCarriesScaledValuesOnShrink)
{
    allpassdelay_f ap;
    ap.setGain (0.5f);
    ap.resize (4);
    for (int i = 0; i < 4; ++i)
        ap.buffer[i] = static_cast<float> (i + 1);
    ap.pos = 1; // the ring is the line: the oldest is buffer[1]
    ap.resize (2);
    // The two newest, buffer[3] = 4 then buffer[0] = 1, scaled by 1 - g^2,
    // oldest first from the read position.
    EXPECT_EQ (ap.sample (0), 3.0f);
    EXPECT_EQ (ap.sample (1), 0.75f);
}

TEST (ResizeCarryOver, ModulatedAndNestedBlocksRestartSilent)
{
    auto silentAfter = [] (auto&& process, int count)
    {
        for (int n = 0; n < count; ++n)
            if (process (0.0f) != 0.0f)
                return false;
        return true;
    };

    modallpass_f mod;
    mod.setGain (0.5f);
    mod.resize (30, 5);
    for (int n = 0; n < 50; ++n)
        mod.process (1.0f, 0.1f);
    mod.resize (40, 6);
    EXPECT_TRUE (silentAfter ([&] (float x)
                              { return mod.process (x, 0.1f); },
                              200));
    EXPECT_EQ (mod.gain, 0.5f);

    nestedallpass2_f n2;
    n2.setG1 (0.5f);
    n2.setG2 (0.5f);
    n2.resize (7, 9);
    for (int n = 0; n < 50; ++n)
        n2.process (1.0f);
    n2.resize (5, 3);
    EXPECT_TRUE (silentAfter ([&] (float x)
                              { return n2.process (x); },
                              200));

    nestedallpass3_f n3;
    n3.setG1 (0.5f);
    n3.setG3 (0.5f);
    n3.resize (7, 2, 9, 4);
    for (int n = 0; n < 50; ++n)
        n3.process (1.0f, 0.4f);
    n3.resize (11, 3, 2, 6);
    EXPECT_TRUE (silentAfter ([&] (float x)
                              { return n3.process (x, 0.4f); },
                              200));
}

// A modulated or nested block re-lengthed inside its reservation restarts as
// silent as a fresh one, even where the old, longer line left samples behind.
TEST (ResizeCarryOver, ReservedBlocksRestartSilentWithoutAllocating)
{
    modallpass_f mod;
    mod.setGain (0.5f);
    mod.reserve (60, 8);
    nestedallpass2_f n2;
    n2.setG1 (0.5f);
    n2.setG2 (0.5f);
    n2.reserve (20, 20);
    nestedallpass3_f n3;
    n3.setG1 (0.5f);
    n3.setG3 (0.5f);
    n3.reserve (20, 5, 20, 20);

    mod.resize (50, 8);
    n2.resize (17, 19);
    n3.resize (17, 4, 19, 13);
    for (int n = 0; n < 100; ++n)
    {
        mod.process (1.0f, 0.1f);
        n2.process (1.0f);
        n3.process (1.0f, 0.4f);
    }

    const auto before = velmora::test::heap::allocations();
    mod.resize (30, 5);
    n2.resize (5, 3);
    n3.resize (11, 3, 2, 6);
    EXPECT_EQ (velmora::test::heap::allocations(), before);
    for (int n = 0; n < 200; ++n)
    {
        ASSERT_EQ (mod.process (0.0f, 0.1f), 0.0f) << n;
        ASSERT_EQ (n2.process (0.0f), 0.0f) << n;
        ASSERT_EQ (n3.process (0.0f, 0.4f), 0.0f) << n;
    }
}

// Growths, shrinks and repeats in any order: a line resized lazily, with its
// reads prepared before every run, gives the same samples at its read and at
// every tap age as a line resized at once.
TEST (ResizeCarryOver, LazyResizesReadTheSameAsImmediateOnes)
{
    const int lengths[] = { 40, 97, 97, 13, 200, 201, 50, 7, 300, 1, 64 };
    const int runs[] = { 1, 5, 32, 64, 3 };
    auto tapAges = [] (int size)
    {
        return std::vector<int> { 1, size / 3 + 1, size - 1 > 0 ? size - 1 : 1, size };
    };

    fifodelay_f eager, lazy;
    allpassdelay_f eagerAp, lazyAp;
    eagerAp.setGain (0.6f);
    lazyAp.setGain (0.6f);
    float x = 0.0f;
    int step = 0;
    for (int length : lengths)
    {
        // Each resize carries with the gain it finds, whatever comes later.
        eagerAp.setGain (0.3f + 0.05f * (float) (step % 9));
        lazyAp.setGain (eagerAp.gain);
        eager.resize (length);
        lazy.resizeLazily (length);
        eagerAp.resize (length);
        lazyAp.resizeLazily (length);
        for (int r = 0; r < 4; ++r)
        {
            const int count = runs[(step++) % std::size (runs)];
            const auto ages = tapAges (length);
            lazy.prepareReads (count, { ages[0], ages[1], ages[2], ages[3] });
            lazyAp.prepareReads (count);
            for (int i = 0; i < count; ++i)
            {
                x = x * 0.75f + 1.0f;
                ASSERT_EQ (lazy.process (x), eager.process (x)) << "length " << length;
                ASSERT_EQ (lazyAp.process (x), eagerAp.process (x)) << "length " << length;
                for (int age : ages)
                    ASSERT_EQ (lazy.tap (age), eager.tap (age))
                        << "length " << length << " age " << age;
            }
        }
    }
}
