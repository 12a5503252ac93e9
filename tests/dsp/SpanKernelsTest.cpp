// The kernels written out per instruction set (their registers, transposes and
// floor) rather than left to the compiler, against the scalar forms they
// stand for, on every table a processor can select.

#include "FloatBits.h"
#include "KernelPaths.h"
#include "dsp/Utilities.h"
#include "dsp/modallpass_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using velmora::dsp::modallpass_f;
using velmora::dsp::spankernels_f;
using velmora::test::bitsOf;

namespace
{
// Adds nothing to its base, from which the tests take the list of kernel tables they loop over.
// The name only groups the tests.
class SpanKernels : public velmora::testing::EveryKernelTable
{
};

// Modulation values where the read lands exactly on a sample, just either
// side of one, at both ends of the sweep, at -0, and spread in between.
std::vector<float> modulationValues (float depth)
{
    // The two nextafter values lie just inside the ends of the sweep, where a rounding slip would
    // push the read past the last position.
    std::vector<float> m { -1.0f, -0.0f, 0.0f, 1.0f, -0.5f, 0.5f, std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 0.0f) };
    if (depth >= 1.0f)
        for (int k = 0; k <= 8; ++k)
        {
            // Inverts position = depth * (m + 1). For depth 17 and k = 3, m = 3 / 17 - 1 =
            // -0.82353, which reads at position 3. Depths below 1 skip this block, which also
            // avoids dividing by 0.
            const float onSample = static_cast<float> (k) / depth - 1.0f;
            // Neighbours that fall outside -1 to 1 are dropped: for depth 3, k = 7 gives 1.33 and
            // is left out, while k = 6 gives exactly 1 and stays.
            for (float v : { onSample, std::nextafter (onSample, -2.0f), std::nextafter (onSample, 2.0f) })
                if (v >= -1.0f && v <= 1.0f)
                    m.push_back (v);
        }
    // The fixed seed repeats the same values on every call, so a failure can be reproduced.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> spread (-1.0f, 1.0f);
    while (m.size() < 203) // not a multiple of four: the scalar tail runs too
        m.push_back (spread (rng));
    return m;
}
} // namespace

TEST_F (SpanKernels, ReadPointsAreTheScalarReadPoints)
{
    for (const velmora::testing::KernelTable& table : tables)
    {
        SCOPED_TRACE (std::string (table.name) + " kernels");
        const spankernels_f& k = *table.kernels;
        // The largest depth reaches positions up to about 12 million. Above 2^23 a float has no
        // fractional bits left, so the floor must return such a position unchanged and the
        // fraction must be 0.
        for (float depth : { 0.0f, 0.5f, 3.0f, 17.0f, 17.3f, 300.7f, 4096.25f, 6000000.5f })
        {
            const std::vector<float> mod = modulationValues (depth);
            const int n = static_cast<int> (mod.size());
            for (bool negate : { false, true })
            {
                const std::string name = "depth " + std::to_string (depth) + (negate ? ", negated" : "");
                std::vector<spankernels_f::readPoint> points (mod.size());
                std::vector<int> offsets (mod.size());
                std::vector<float> fracs (mod.size());
                // Both kernels get the same input, so their offsets and ranges must agree with one
                // another as well as with the scalar form. One returns the coefficient with each
                // offset, the other the raw fraction.
                const spankernels_f::offsetRange pointRange = k.readPoints (depth, mod.data(), negate, points.data(), n);
                const spankernels_f::offsetRange offsetRange = k.readOffsets (depth, mod.data(), negate, offsets.data(), fracs.data(), n);
                int lo = 0;
                int hi = 0;
                for (int i = 0; i < n; ++i)
                {
                    // The kernel's negate flag has to give the same result as negating each
                    // modulation value beforehand, which includes turning -0 into 0.
                    const float m = negate ? -mod[static_cast<size_t> (i)] : mod[static_cast<size_t> (i)];
                    const modallpass_f::ReadPoint expected = modallpass_f::readPoint (depth, m);
                    // The sum and product are formed in double and rounded to float once. For m =
                    // 1 - 2^-24, a float sum m + 1 would round to 2 and lose the distance to the
                    // end of the sweep.
                    const auto p = static_cast<float> (static_cast<double> (depth) * (static_cast<double> (m) + 1.0));
                    const float frac = p - std::floor (p);
                    const auto at = static_cast<size_t> (i);
                    ASSERT_EQ (points[at].offset, expected.offset) << name << ", m " << m;
                    // Comparing bits is stricter than comparing values, since 0 and -0 would
                    // otherwise count as equal.
                    ASSERT_EQ (bitsOf (points[at].a), bitsOf (expected.a)) << name << ", m " << m;
                    ASSERT_EQ (offsets[at], expected.offset) << name << ", m " << m;
                    ASSERT_EQ (bitsOf (fracs[at]), bitsOf (frac)) << name << ", m " << m;
                    // The first read sets both bounds. Starting from the initial 0 instead would
                    // wrongly pull 0 into a range that does not contain it.
                    lo = i == 0 || expected.offset < lo ? expected.offset : lo;
                    hi = i == 0 || expected.offset > hi ? expected.offset : hi;
                }
                EXPECT_EQ (pointRange.lo, lo) << name;
                EXPECT_EQ (pointRange.hi, hi) << name;
                EXPECT_EQ (offsetRange.lo, lo) << name;
                EXPECT_EQ (offsetRange.hi, hi) << name;
            }
        }
    }
}

// The range of a run's offsets for every run length up to a few vectors, the
// leftover reads included, and {0, 0} for no reads.
TEST_F (SpanKernels, ReadOffsetRangesCoverEveryRunLength)
{
    for (const velmora::testing::KernelTable& table : tables)
    {
        SCOPED_TRACE (std::string (table.name) + " kernels");
        const spankernels_f& k = *table.kernels;
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> spread (-1.0f, 1.0f);
        // Nineteen values make runs of 0 to 19, so every remainder after groups of four or eight
        // occurs, as do runs shorter than one group.
        std::vector<float> mod (19);
        for (float& m : mod)
            m = spread (rng);
        for (int n = 0; n <= static_cast<int> (mod.size()); ++n)
        {
            std::vector<spankernels_f::readPoint> points (mod.size());
            std::vector<int> offsets (mod.size());
            std::vector<float> fracs (mod.size());
            // One kernel runs plain and the other negated, so each needs its own expected range
            // below.
            const spankernels_f::offsetRange a = k.readPoints (40.0f, mod.data(), false, points.data(), n);
            const spankernels_f::offsetRange b = k.readOffsets (40.0f, mod.data(), true, offsets.data(), fracs.data(), n);
            // With n = 0 the loop does not run and these zeros are the expected range.
            int loA = 0, hiA = 0, loB = 0, hiB = 0;
            for (int i = 0; i < n; ++i)
            {
                const int pa = modallpass_f::readPoint (40.0f, mod[static_cast<size_t> (i)]).offset;
                const int pb = modallpass_f::readPoint (40.0f, -mod[static_cast<size_t> (i)]).offset;
                loA = i == 0 || pa < loA ? pa : loA;
                hiA = i == 0 || pa > hiA ? pa : hiA;
                loB = i == 0 || pb < loB ? pb : loB;
                hiB = i == 0 || pb > hiB ? pb : hiB;
            }
            EXPECT_EQ (a.lo, loA) << n << " reads";
            EXPECT_EQ (a.hi, hiA) << n << " reads";
            EXPECT_EQ (b.lo, loB) << n << " reads, negated";
            EXPECT_EQ (b.hi, hiB) << n << " reads, negated";
        }
    }
}

// Groups of eight lanes, each group with its own window, read points and
// shift, against y = flush ((newer - y) * weight + older) lane by lane;
// the windows hold values the flush must drop (subnormal, NaN, infinite
// results) and -0, which it keeps.
TEST_F (SpanKernels, InterpolatorGroupsAreTheScalarRecurrence)
{
    constexpr int lanes = spankernels_f::groupLanes;
    for (const velmora::testing::KernelTable& table : tables)
    {
        SCOPED_TRACE (std::string (table.name) + " kernels");
        const spankernels_f& k = *table.kernels;
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        // The last value is finite, but two of them can add up to more than the float maximum, so
        // infinity also arises inside the calculation and not just from the input.
        const float specials[] = { std::numeric_limits<float>::denorm_min(), -1e-39f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0f, 3e38f };

        for (int groups = 1; groups <= spankernels_f::maxInterpolatorGroups; ++groups)
            for (int n : { 1, 7, 8, 9, 64 })
            {
                const std::string name = std::to_string (groups) + " groups, " + std::to_string (n) + " samples";
                // Windows are stored row by row with one value per lane. A read takes a row and
                // the one before it, so row 0 serves only as the older sample and valid read rows
                // are 1 to 2 * n.
                const int rows = 2 * n + 1;
                std::vector<std::vector<float>> windows (static_cast<size_t> (groups), std::vector<float> (static_cast<size_t> (rows * lanes)));
                std::vector<std::vector<spankernels_f::readPoint>> reads (static_cast<size_t> (groups), std::vector<spankernels_f::readPoint> (static_cast<size_t> (n)));
                std::vector<float> out (static_cast<size_t> (groups * lanes * n));
                std::vector<float> state (static_cast<size_t> (groups * lanes));
                std::vector<float> scratch (static_cast<size_t> (groups * n * lanes));
                std::vector<spankernels_f::interpolatorGroup> g (static_cast<size_t> (groups));
                for (int c = 0; c < groups; ++c)
                {
                    const auto gc = static_cast<size_t> (c);
                    // About one value in sixteen is a special one, often enough to hit the flush
                    // while leaving ordinary arithmetic in between.
                    for (float& v : windows[gc])
                        v = rng() % 16 == 0 ? specials[rng() % std::size (specials)] : value (rng);
                    // The last group reads as a wide sweep does: rows of its own
                    // per sample, from a shift of 0; the others anywhere.
                    const int shift = c == groups - 1 ? 0 : n + c;
                    for (int i = 0; i < n; ++i)
                    {
                        const int row = c == groups - 1 ? 2 * i + 1 : 1 + static_cast<int> (rng() % static_cast<unsigned> (rows - 1));
                        // The offset is solved from row = shift + i - offset, so the kernel
                        // arrives back at the chosen row. In the last group, i = 3 picks row 7 and
                        // stores offset 0 + 3 - 7 = -4. The weight is mapped from -1..1 to 0..1.
                        reads[gc][static_cast<size_t> (i)] = { shift + i - row, (value (rng) + 1.0f) * 0.5f };
                    }
                    g[gc].window = windows[gc].data();
                    g[gc].read = reads[gc].data();
                    g[gc].shift = shift;
                    for (int l = 0; l < lanes; ++l)
                        g[gc].out[l] = out.data() + (c * lanes + l) * n;
                }
                for (float& v : state)
                    v = value (rng);
                // The kernel overwrites the state with its final values, so the starting values
                // are copied for the scalar check.
                const std::vector<float> before = state;

                k.interpolators (g.data(), groups, state.data(), scratch.data(), n);

                for (int c = 0; c < groups; ++c)
                    for (int l = 0; l < lanes; ++l)
                    {
                        const auto gc = static_cast<size_t> (c);
                        float y = before[static_cast<size_t> (c * lanes + l)];
                        for (int i = 0; i < n; ++i)
                        {
                            const spankernels_f::readPoint r = reads[gc][static_cast<size_t> (i)];
                            const int row = g[gc].shift + i - r.offset;
                            const float newer = windows[gc][static_cast<size_t> (row * lanes + l)];
                            const float older = windows[gc][static_cast<size_t> ((row - 1) * lanes + l)];
                            // Each output feeds the next sample, so a NaN that was not flushed
                            // would persist through the rest of the lane. The flushed value, not
                            // the raw one, must therefore be carried on.
                            y = velmora::dsp::flushNonNormal ((newer - y) * r.a + older);
                            ASSERT_EQ (bitsOf (out[static_cast<size_t> ((c * lanes + l) * n + i)]), bitsOf (y)) << name << ", group " << c << ", lane " << l << ", sample " << i;
                        }
                        // The state left behind must equal the last output, so that the next block
                        // can continue from it.
                        EXPECT_EQ (bitsOf (state[static_cast<size_t> (c * lanes + l)]), bitsOf (y)) << name << ", group " << c << ", lane " << l;
                    }
            }
    }
}

TEST_F (SpanKernels, InterleaveLaysLanesOutAsRows)
{
    constexpr int lanes = spankernels_f::groupLanes;
    for (const velmora::testing::KernelTable& table : tables)
    {
        SCOPED_TRACE (std::string (table.name) + " kernels");
        const spankernels_f& k = *table.kernels;
        // The counts lie below, at and above eight rows. 70 leaves six rows after whole groups of
        // eight, and 160 leaves none.
        for (int n : { 1, 7, 8, 9, 70, 160 })
        {
            std::vector<std::vector<float>> from (lanes, std::vector<float> (static_cast<size_t> (n)));
            const float* rows[lanes];
            for (int l = 0; l < lanes; ++l)
            {
                for (int j = 0; j < n; ++j)
                    from[static_cast<size_t> (l)][static_cast<size_t> (j)] = static_cast<float> (l * 1000 + j);
                rows[l] = from[static_cast<size_t> (l)].data();
            }
            // No source value is -1, so a cell the kernel fails to write is detected.
            std::vector<float> out (static_cast<size_t> (n * lanes), -1.0f);
            k.interleave (rows, out.data(), n);
            for (int j = 0; j < n; ++j)
                for (int l = 0; l < lanes; ++l)
                    ASSERT_EQ (out[static_cast<size_t> (j * lanes + l)], static_cast<float> (l * 1000 + j)) << n << " rows, row " << j << ", lane " << l;
        }
    }
}
