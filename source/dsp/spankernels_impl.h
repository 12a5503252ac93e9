// Included once per instruction set, inside that set's namespace, by
// spankernels_sse2.cpp and spankernels_avx2.cpp: plain loops the compiler
// widens to the registers the file is compiled for, and the interpolator
// groups' registers and transposes written out for each set. Nothing here may
// call an inline function of a shared header (the compiler's intrinsics are
// never emitted out of line): a copy compiled for the wider set could be the
// one the linker keeps for every caller.

namespace
{
// flushNonNormal as compares, so the loops widen: the same result for every
// input (NaN fails both compares).
inline float flushed (float x) noexcept
{
    // Clearing the sign first lets one pair of compares serve both signs. Subnormals, infinities
    // and NaN give 0, while x == 0 keeps a zero's own sign: 1e-40 becomes 0, -0.5 stays -0.5.
    const float a = __builtin_fabsf (x);
    return (a >= FLT_MIN && a <= FLT_MAX) || x == 0.0f ? x : 0.0f;
}

void allpass (const float* __restrict z, const float* __restrict in, float g, float* __restrict w, float* __restrict out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        // With z = 0.5, in = 1 and g = 0.5, v is 1.25 and the output 0.5 - 0.625 = -0.125. Only
        // the output is flushed; v goes into the line as it is.
        const float v = in[j] + g * z[j];
        w[j] = v;
        out[j] = flushed (z[j] - g * v);
    }
}

void nested2 (const float* __restrict z1, const float* __restrict z2, const float* __restrict in, const float* __restrict gains, float* __restrict w1, float* __restrict w2, float* __restrict out, int n) noexcept
{
    const float g1 = gains[nestedG1];
    const float g2 = gains[nestedG2];
    const float d1 = gains[nestedD1];
    const float d2 = gains[nestedD2];
    for (int j = 0; j < n; ++j)
    {
        // The outer stage's output is formed from `outer` before the inner gain is added. The
        // inner stage then runs on `outer`, and its output is what the outer line stores (w2).
        // With empty lines, in = 1 and both g at 0.5: outer = 1, out = -0.5, inner = 1, w2 = -0.5,
        // w1 = 1.
        const float outer = in[j] + g2 * z2[j];
        out[j] = flushed (d2 * z2[j] - g2 * outer);
        const float inner = outer + g1 * z1[j];
        w2[j] = flushed (d1 * z1[j] - g1 * inner);
        w1[j] = inner; // unflushed
    }
}

void nested3 (const float* __restrict newer,
              const float* __restrict older,
              const float* __restrict frac,
              const float* __restrict z2,
              const float* __restrict z3,
              const float* __restrict in,
              const float* __restrict gains,
              float* __restrict w1,
              float* __restrict w2,
              float* __restrict w3,
              float* __restrict out,
              int n) noexcept
{
    const float g1 = gains[nested3G1];
    const float g2 = gains[nested3G2];
    const float g3 = gains[nested3G3];
    const float d1 = gains[nested3D1];
    const float d2 = gains[nested3D2];
    const float d3 = gains[nested3D3];
    for (int j = 0; j < n; ++j)
    {
        // One running v passes from the outer stage inwards. Each stage's output must be taken
        // after its own g z is added and before the next one's, so these lines can't be reordered.
        float v = in[j] + g3 * z3[j];
        out[j] = flushed (d3 * z3[j] - g3 * v);
        v = v + g2 * z2[j];
        w3[j] = flushed (d2 * z2[j] - g2 * v);
        // frac weighs the older sample, as readOffsets gives it: at 0.25 the result is 0.75 newer
        // + 0.25 older.
        const float z1 = (1.0f - frac[j]) * newer[j] + frac[j] * older[j];
        v = v + g1 * z1;
        w2[j] = flushed (d1 * z1 - g1 * v);
        w1[j] = v; // unflushed
    }
}

// Eight lanes of a group as one register (AVX2) or two (SSE2), with the
// arithmetic of the scalar forms, lane by lane.
#if defined(__AVX2__)
struct lanes8
{
    __m256 v;
};

// Unaligned loads and stores, so windows, states and rows need no alignment beyond that of a
// float.
inline lanes8 load8 (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
inline void store8 (float* p, lanes8 x) noexcept { _mm256_storeu_ps (p, x.v); }
inline lanes8 broadcast8 (float x) noexcept { return { _mm256_set1_ps (x) }; }

// flushed, lane by lane: ordered compares, so NaN is dropped as there.
inline lanes8 interpolated8 (lanes8 newer, lanes8 y, lanes8 weight, lanes8 older) noexcept
{
    // Subtract, multiply and add stay three separately rounded steps; a fused form would change
    // the bits and break the match with the other table.
    const __m256 x = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (newer.v, y.v), weight.v), older.v);
    const __m256 a = _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
    const __m256 normal = _mm256_and_ps (_mm256_cmp_ps (a, _mm256_set1_ps (FLT_MIN), _CMP_GE_OQ), _mm256_cmp_ps (a, _mm256_set1_ps (FLT_MAX), _CMP_LE_OQ));
    const __m256 keep = _mm256_or_ps (normal, _mm256_cmp_ps (x, _mm256_setzero_ps(), _CMP_EQ_OQ));
    // Masking with `keep` leaves a lane's bits whole or turns them all to zero, which is +0.0f.
    return { _mm256_and_ps (x, keep) };
}

// Eight rows of eight floats from `from` (row m at from[m]) to columns: row
// k of `to` gets element k of every row.
inline void transpose8 (const float* const* from, float* const* to) noexcept
{
    const __m256 r0 = _mm256_loadu_ps (from[0]), r1 = _mm256_loadu_ps (from[1]), r2 = _mm256_loadu_ps (from[2]), r3 = _mm256_loadu_ps (from[3]);
    const __m256 r4 = _mm256_loadu_ps (from[4]), r5 = _mm256_loadu_ps (from[5]), r6 = _mm256_loadu_ps (from[6]), r7 = _mm256_loadu_ps (from[7]);
    // Pairs up neighbouring rows within each 128-bit half: t0 holds r0[0] r1[0] r0[1] r1[1], then
    // r0[4] r1[4] r0[5] r1[5].
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1), t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5), t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
    // 0x44 joins the low two floats of both sources in each half, 0xee the high two. s0 is then
    // element 0 of rows 0 to 3 followed by element 4 of the same rows; s4 is the same for rows 4
    // to 7.
    const __m256 s0 = _mm256_shuffle_ps (t0, t2, 0x44), s1 = _mm256_shuffle_ps (t0, t2, 0xee), s2 = _mm256_shuffle_ps (t1, t3, 0x44), s3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 s4 = _mm256_shuffle_ps (t4, t6, 0x44), s5 = _mm256_shuffle_ps (t4, t6, 0xee), s6 = _mm256_shuffle_ps (t5, t7, 0x44), s7 = _mm256_shuffle_ps (t5, t7, 0xee);
    // 0x20 joins the two low halves, giving columns 0 to 3, and 0x31 the two high halves, giving
    // columns 4 to 7. So s0 and s4 supply both column 0 and column 4.
    _mm256_storeu_ps (to[0], _mm256_permute2f128_ps (s0, s4, 0x20));
    _mm256_storeu_ps (to[1], _mm256_permute2f128_ps (s1, s5, 0x20));
    _mm256_storeu_ps (to[2], _mm256_permute2f128_ps (s2, s6, 0x20));
    _mm256_storeu_ps (to[3], _mm256_permute2f128_ps (s3, s7, 0x20));
    _mm256_storeu_ps (to[4], _mm256_permute2f128_ps (s0, s4, 0x31));
    _mm256_storeu_ps (to[5], _mm256_permute2f128_ps (s1, s5, 0x31));
    _mm256_storeu_ps (to[6], _mm256_permute2f128_ps (s2, s6, 0x31));
    _mm256_storeu_ps (to[7], _mm256_permute2f128_ps (s3, s7, 0x31));
}
#else
struct lanes8
{
    // lo holds lanes 0 to 3 and hi lanes 4 to 7, the order load8 and store8 keep in memory.
    __m128 lo, hi;
};

inline lanes8 load8 (const float* p) noexcept { return { _mm_loadu_ps (p), _mm_loadu_ps (p + 4) }; }
inline void store8 (float* p, lanes8 x) noexcept
{
    _mm_storeu_ps (p, x.lo);
    _mm_storeu_ps (p + 4, x.hi);
}
inline lanes8 broadcast8 (float x) noexcept { return { _mm_set1_ps (x), _mm_set1_ps (x) }; }

inline __m128 interpolated4 (__m128 newer, __m128 y, __m128 weight, __m128 older) noexcept
{
    // The same steps as the AVX2 form on four lanes. These compares are also false for NaN, so a
    // NaN lane is masked to zero.
    const __m128 x = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (newer, y), weight), older);
    const __m128 a = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    const __m128 normal = _mm_and_ps (_mm_cmpge_ps (a, _mm_set1_ps (FLT_MIN)), _mm_cmple_ps (a, _mm_set1_ps (FLT_MAX)));
    const __m128 keep = _mm_or_ps (normal, _mm_cmpeq_ps (x, _mm_setzero_ps()));
    return _mm_and_ps (x, keep);
}

inline lanes8 interpolated8 (lanes8 newer, lanes8 y, lanes8 weight, lanes8 older) noexcept
{
    return { interpolated4 (newer.lo, y.lo, weight.lo, older.lo), interpolated4 (newer.hi, y.hi, weight.hi, older.hi) };
}

inline void transpose8 (const float* const* from, float* const* to) noexcept
{
    // Works in four 4 x 4 blocks: the block at rows `half`, columns `quarter` is transposed and
    // lands at rows `quarter`, columns `half`. For half = 4 and quarter = 0, from[5][2] ends up in
    // to[2][5]. Blocks are stored before later ones are loaded, so the rows of `from` and `to`
    // must not overlap.
    for (int half = 0; half < 8; half += 4)
        for (int quarter = 0; quarter < 8; quarter += 4)
        {
            __m128 r0 = _mm_loadu_ps (from[half] + quarter), r1 = _mm_loadu_ps (from[half + 1] + quarter);
            __m128 r2 = _mm_loadu_ps (from[half + 2] + quarter), r3 = _mm_loadu_ps (from[half + 3] + quarter);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (to[quarter] + half, r0);
            _mm_storeu_ps (to[quarter + 1] + half, r1);
            _mm_storeu_ps (to[quarter + 2] + half, r2);
            _mm_storeu_ps (to[quarter + 3] + half, r3);
        }
}
#endif

// load8, store8 and transpose8 are fixed at eight floats, so this can't change without rewriting
// them.
constexpr int groupLanes = spankernels_f::groupLanes;

void interleave (const float* const* __restrict lanes, float* __restrict out, int n) noexcept
{
    int j = 0;
    // Whole blocks of eight samples go through transpose8 and the rest is copied one by one: n =
    // 19 gives two blocks and then rows 16 to 18. out needs n * groupLanes floats.
    for (; j + 8 <= n; j += 8)
    {
        const float* from[groupLanes];
        float* to[8];
        for (int k = 0; k < groupLanes; ++k)
            from[k] = lanes[k] + j;
        for (int m = 0; m < 8; ++m)
            to[m] = out + (j + m) * groupLanes;
        transpose8 (from, to);
    }
    for (; j < n; ++j)
        for (int k = 0; k < groupLanes; ++k)
            out[j * groupLanes + k] = lanes[k][j];
}

// All groups in one pass over the samples, so that their chains overlap;
// each group's outputs are stored by sample, then turned into its lanes.
template <int groups>
void interpolatorGroups (const spankernels_f::interpolatorGroup* __restrict g, float* __restrict state, float* __restrict rows, int n) noexcept
{
    // The group count is a template argument, so this array has a fixed size and the inner loop a
    // fixed length the compiler can unroll.
    lanes8 y[groups];
    for (int c = 0; c < groups; ++c)
        y[c] = load8 (state + c * groupLanes);
    // Within a group each sample needs the y of the one before, so a single group would wait on
    // its own result. Groups don't depend on each other, and stepping all of them per sample fills
    // that wait.
    for (int i = 0; i < n; ++i)
    {
#pragma GCC unroll 8
        for (int c = 0; c < groups; ++c)
        {
            const spankernels_f::readPoint r = g[c].read[i];
            // With shift = 10, i = 3 and offset = 4, the newer row is 9 and the older one 8. The
            // row before is read too, so shift + i - offset must be at least 1 and stay inside the
            // window.
            const float* newer = g[c].window + (g[c].shift + i - r.offset) * groupLanes;
            y[c] = interpolated8 (load8 (newer), y[c], broadcast8 (r.a), load8 (newer - groupLanes));
            // Group c owns n consecutive rows of the scratch, starting at row c * n, with one row
            // of eight lanes per sample.
            store8 (rows + (c * n + i) * groupLanes, y[c]);
        }
    }
    // Written once after the run, so that the next run goes on from the last y; with n = 0 the
    // state keeps its values.
    for (int c = 0; c < groups; ++c)
        store8 (state + c * groupLanes, y[c]);

    // The recurrence produced all lanes of one sample together, while callers want each lane as a
    // contiguous run. This pass turns the scratch rows round, eight samples at a time.
    for (int c = 0; c < groups; ++c)
    {
        const float* byRow = rows + c * n * groupLanes;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const float* from[8];
            float* to[groupLanes];
            for (int m = 0; m < 8; ++m)
                from[m] = byRow + (i + m) * groupLanes;
            for (int k = 0; k < groupLanes; ++k)
                to[k] = g[c].out[k] + i;
            transpose8 (from, to);
        }
        // The last n % 8 samples, which can't fill a transpose, are copied lane by lane.
        for (; i < n; ++i)
            for (int k = 0; k < groupLanes; ++k)
                g[c].out[k][i] = byRow[i * groupLanes + k];
    }
}

void interpolators (const spankernels_f::interpolatorGroup* __restrict groups, int numGroups, float* __restrict state, float* __restrict rows, int n) noexcept
{
    using Groups = void (*) (const spankernels_f::interpolatorGroup*, float*, float*, int) noexcept;
    // Entry numGroups - 1 is the loop built for that many groups. The assert below stops the build
    // if the maximum changes without this list.
    static constexpr Groups byCount[] = { interpolatorGroups<1>, interpolatorGroups<2>, interpolatorGroups<3>, interpolatorGroups<4>, interpolatorGroups<5>, interpolatorGroups<6> };
    static_assert (std::size (byCount) == spankernels_f::maxInterpolatorGroups);
    // Outside 1 to maxInterpolatorGroups nothing runs, and the state and outputs are left
    // untouched.
    if (numGroups >= 1 && numGroups <= spankernels_f::maxInterpolatorGroups)
        byCount[numGroups - 1](groups, state, rows, n);
}

// Four reads at a time: the offset and fraction of modallpass_f::readPoint
// for depth * (sign * m + 1), in double as there; std::floor as the
// truncation, one less where it rounded up (exact for |p| < 2^31, beyond
// which the offset overflows in the scalar form too).
struct readPair
{
    __m128i offset;
    __m128 frac;
};

// Each conversion leaves two floats in the low half of its register; the move puts those of lo in
// lanes 0 and 1 and those of hi in lanes 2 and 3.
inline __m128 toFloats (__m128d lo, __m128d hi) noexcept { return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi)); }

inline readPair readFour (double depth, float sign, const float* mod) noexcept
{
    const __m128 m = _mm_mul_ps (_mm_loadu_ps (mod), _mm_set1_ps (sign));
#if defined(__AVX2__)
    // Sum and product are taken in double and rounded to float once. Rounding earlier could move p
    // across an integer and so change the offset.
    const __m128 p = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_set1_pd (depth), _mm256_add_pd (_mm256_cvtps_pd (m), _mm256_set1_pd (1.0))));
#else
    const __m128d lo = _mm_mul_pd (_mm_set1_pd (depth), _mm_add_pd (_mm_cvtps_pd (m), _mm_set1_pd (1.0)));
    // The conversion to double reads only the low two floats, so the high two are moved down
    // first.
    const __m128d hi = _mm_mul_pd (_mm_set1_pd (depth), _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (m, m)), _mm_set1_pd (1.0)));
    const __m128 p = toFloats (lo, hi);
#endif
    // Truncation goes towards zero, so a negative p with a fraction comes out one too high and is
    // corrected: p = -0.25 gives t = 0, then fl = -1 and frac = 0.75. For p = 2.75, t = 2 stands
    // and frac is also 0.75.
    const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (p));
    const __m128 fl = _mm_sub_ps (t, _mm_and_ps (_mm_cmplt_ps (p, t), _mm_set1_ps (1.0f)));
    // frac can reach 1 itself: for a tiny negative p, fl is -1 and p + 1 rounds to 1.0f. The newer
    // sample's weight is then 0.
    return { _mm_cvttps_epi32 (fl), _mm_sub_ps (p, fl) };
}

// 1 - frac in double, as modallpass_f::readPoint gives the newer sample's weight.
inline __m128 newerWeight (__m128 frac) noexcept
{
#if defined(__AVX2__)
    return _mm256_cvtpd_ps (_mm256_sub_pd (_mm256_set1_pd (1.0), _mm256_cvtps_pd (frac)));
#else
    const __m128d lo = _mm_sub_pd (_mm_set1_pd (1.0), _mm_cvtps_pd (frac));
    const __m128d hi = _mm_sub_pd (_mm_set1_pd (1.0), _mm_cvtps_pd (_mm_movehl_ps (frac, frac)));
    return toFloats (lo, hi);
#endif
}

// One read as modallpass_f::readPoint computes it, for what is left over.
inline void readOne (float depth, float m, int& offset, float& frac) noexcept
{
    // Follows readFour step by step, with the same roundings, so a sample gets the same bits
    // whether it falls in a block of four or in the remainder. Callers have already applied the
    // sign to m.
    const auto p = static_cast<float> (static_cast<double> (depth) * (static_cast<double> (m) + 1.0));
    const auto t = static_cast<float> (static_cast<int> (p));
    const float fl = p < t ? t - 1.0f : t;
    offset = static_cast<int> (fl);
    frac = p - fl;
}

// The range of offsets seen so far, four lanes at a time (SSE2 has no
// minimum or maximum of 32-bit integers: compares and masks); the limits of
// int take nothing away.
struct offsetLanes
{
    // Starting at the opposite limits means the first offset taken replaces both, unless it equals
    // the limit already there.
    __m128i lo = _mm_set1_epi32 (INT_MAX);
    __m128i hi = _mm_set1_epi32 (INT_MIN);

    void take (__m128i x) noexcept
    {
        // The compare gives all ones in the lanes where x is smaller, and the masks pick x there
        // and the old lo elsewhere. The maximum works the same way.
        const __m128i below = _mm_cmpgt_epi32 (lo, x);
        lo = _mm_or_si128 (_mm_and_si128 (below, x), _mm_andnot_si128 (below, lo));
        const __m128i above = _mm_cmpgt_epi32 (x, hi);
        hi = _mm_or_si128 (_mm_and_si128 (above, x), _mm_andnot_si128 (above, hi));
    }

    spankernels_f::offsetRange range (const int* rest, int count) const noexcept
    {
        // _mm_store_si128 needs 16-byte alignment.
        alignas (16) int l[4];
        alignas (16) int h[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (l), lo);
        _mm_store_si128 (reinterpret_cast<__m128i*> (h), hi);
        spankernels_f::offsetRange r { l[0], h[0] };
        for (int k = 1; k < 4; ++k)
        {
            r.lo = l[k] < r.lo ? l[k] : r.lo;
            r.hi = h[k] > r.hi ? h[k] : r.hi;
        }
        // Adds the offsets that never filled a group of four. In a run shorter than four these are
        // the only real ones, the lanes still holding the limits of int, so at least one offset
        // must have been seen by either route.
        for (int k = 0; k < count; ++k)
        {
            r.lo = rest[k] < r.lo ? rest[k] : r.lo;
            r.hi = rest[k] > r.hi ? rest[k] : r.hi;
        }
        return r;
    }
};

spankernels_f::offsetRange readPoints (float depth, const float* __restrict mod, bool negate, spankernels_f::readPoint* __restrict points, int n) noexcept
{
    // Without this an empty run would return INT_MAX and INT_MIN as its range.
    if (n <= 0)
        return { 0, 0 };
    offsetLanes seen;
    // At most three reads are left after the groups of four. Their offsets are gathered here
    // because in points they alternate with the weights.
    int rest[4];
    static_assert (sizeof (spankernels_f::readPoint) == 2 * sizeof (float));
    // sign * m is -m exactly.
    const float sign = negate ? -1.0f : 1.0f;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const readPair r = readFour (static_cast<double> (depth), sign, mod + i);
        seen.take (r.offset);
        // A cast of the bits, not a conversion, so the integers pass through the float shuffles
        // unchanged.
        const __m128 offsets = _mm_castsi128_ps (r.offset);
        const __m128 weights = newerWeight (r.frac);
        auto* const out = reinterpret_cast<float*> (points + i);
        // Interleaving gives offset, weight, offset, weight, which is readPoint's layout. The low
        // half fills points i and i + 1, the high half i + 2 and i + 3; the size assert above
        // guards against padding.
        _mm_storeu_ps (out, _mm_unpacklo_ps (offsets, weights));
        _mm_storeu_ps (out + 4, _mm_unpackhi_ps (offsets, weights));
    }
    int tail = 0;
    for (; i < n; ++i)
    {
        float frac;
        readOne (depth, sign * mod[i], points[i].offset, frac);
        points[i].a = static_cast<float> (1.0 - static_cast<double> (frac));
        rest[tail++] = points[i].offset;
    }
    return seen.range (rest, tail);
}

spankernels_f::offsetRange readOffsets (float depth, const float* __restrict mod, bool negate, int* __restrict offset, float* __restrict frac, int n) noexcept
{
    if (n <= 0)
        return { 0, 0 };
    offsetLanes seen;
    const float sign = negate ? -1.0f : 1.0f;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const readPair r = readFour (static_cast<double> (depth), sign, mod + i);
        seen.take (r.offset);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (offset + i), r.offset);
        _mm_storeu_ps (frac + i, r.frac);
    }
    // Counted before the loop moves i. With n = 10 it is 2, and range then reads the leftovers at
    // offset + 8, where they already lie side by side.
    const int tail = n - i;
    for (; i < n; ++i)
        readOne (depth, sign * mod[i], offset[i], frac[i]);
    return seen.range (offset + n - tail, tail);
}

// What a modulated all-pass stores and passes on after its interpolator gave
// y, with the gain base + jitter of each sample.
void allpassAfterRead (const float* __restrict y, const float* __restrict in, float base, const float* __restrict jitter, float* __restrict w, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The same jittered gain serves both the stored value and the output of a sample; using
        // two different ones would break the all-pass relation.
        const float gain = base + jitter[i];
        const float v = gain * y[i] + in[i];
        w[i] = v;
        out[i] = y[i] - gain * v;
    }
}

// processDecaying after the interpolated read y: as allpassAfterRead, the
// output decay y - gain w.
void decayingAfterRead (const float* __restrict y, const float* __restrict in, float base, const float* __restrict jitter, float decay, float* __restrict w, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float gain = base + jitter[i];
        const float v = gain * y[i] + in[i];
        w[i] = v;
        // decay scales only y in the output, not what goes into the line. At decay = 1 the result
        // equals allpassAfterRead's.
        out[i] = decay * y[i] - gain * v;
    }
}

void feedForward (const float* __restrict z, const float* __restrict gains, const float* __restrict in, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = flushed (z[i] * gains[i] + in[i]);
}

void wetDryMix (const float* __restrict wetL, const float* __restrict wetR, const float* __restrict dryL, const float* __restrict dryR, const float* __restrict gains, float* __restrict outL, float* __restrict outR, int n) noexcept
{
    const float same = gains[mixSame];
    const float cross = gains[mixCross];
    const float dry = gains[mixDry];
    for (int i = 0; i < n; ++i)
    {
        // `same` scales a side's own wet signal and `cross` the opposite one. With same = 0.75,
        // cross = 0.25, wetL = 1 and the rest 0, the left gets 0.75 and the right 0.25.
        outL[i] = flushed (wetL[i] * same + wetR[i] * cross + dryL[i] * dry);
        outR[i] = flushed (wetR[i] * same + wetL[i] * cross + dryR[i] * dry);
    }
}

// Bracketed sums in float, left to right; products and total in double.
void lateTapSums (const float* const* __restrict rows, float* __restrict tapL, float* __restrict tapR, int n) noexcept
{
    // rows must hold 31 pointers, each to at least n samples: 0 to 14 feed the left sum and 15 to
    // 30 the right.
    const float* const* r = rows;
    for (int j = 0; j < n; ++j)
    {
        // Float addition isn't associative, so regrouping the terms or swapping rows would change
        // the bits. Each sign belongs to its row's position.
        const float sumL1 = r[0][j] - r[1][j] + r[2][j] - r[3][j] - r[4][j];
        const float sumL2 = r[5][j] + r[6][j] + r[7][j] - r[8][j] + r[9][j] + r[10][j] + r[11][j] - r[12][j];
        tapL[j] = static_cast<float> (0.219 * static_cast<double> (sumL1) + 0.469 * static_cast<double> (r[13][j]) + 0.064 * static_cast<double> (sumL2) + 0.045 * static_cast<double> (r[14][j]));
    }
    for (int j = 0; j < n; ++j)
    {
        // Not a mirror of the left side: this bracket takes six rows where the left one takes
        // five, so the later indices shift by 16 instead of 15.
        const float sumR1 = r[15][j] - r[16][j] + r[17][j] - r[18][j] - r[19][j] - r[20][j];
        const float sumR2 = r[21][j] + r[22][j] + r[23][j] - r[24][j] + r[25][j] + r[26][j] + r[27][j] - r[28][j];
        tapR[j] = static_cast<float> (0.219 * static_cast<double> (sumR1) + 0.469 * static_cast<double> (r[29][j]) + 0.064 * static_cast<double> (sumR2) + 0.045 * static_cast<double> (r[30][j]));
    }
}

} // namespace

// A const object at namespace scope is otherwise local to its source file. This declaration gives
// the table external linkage, so that the selection code can name the other set's table.
extern const spankernels_f table;
// Filled by position, so the order must follow the function pointers in spankernels_f, with the
// name last.
const spankernels_f table { interpolators, interleave, readPoints, readOffsets, allpassAfterRead, decayingAfterRead, allpass, nested2, nested3, feedForward, wetDryMix, lateTapSums, kernelSetName };
