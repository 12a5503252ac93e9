// Included once per instruction set, inside that set's namespace, by
// spankernels_sse2.cpp and spankernels_avx2.cpp: plain loops the compiler
// widens to the registers the file is compiled for. Nothing here may call an
// inline function of a shared header: a copy compiled for the wider set could
// be the one the linker keeps for every caller.

namespace
{
// flushNonNormal as compares, so the loops widen: the same result for every
// input (NaN fails both compares).
inline float flushed (float x) noexcept
{
    const float a = __builtin_fabsf (x);
    return (a >= FLT_MIN && a <= FLT_MAX) || x == 0.0f ? x : 0.0f;
}

void allpass (const float* __restrict z, const float* __restrict in, float g, float* __restrict w, float* __restrict out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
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
        float v = in[j] + g3 * z3[j];
        out[j] = flushed (d3 * z3[j] - g3 * v);
        v = v + g2 * z2[j];
        w3[j] = flushed (d2 * z2[j] - g2 * v);
        const float z1 = (1.0f - frac[j]) * newer[j] + frac[j] * older[j];
        v = v + g1 * z1;
        w2[j] = flushed (d1 * z1 - g1 * v);
        w1[j] = v; // unflushed
    }
}

void interpolators (const float* __restrict newer, const float* __restrict older, const float* __restrict weight, float* __restrict state, float* __restrict out, int outStride, int n) noexcept
{
    constexpr int lanes = spankernels_f::interpolatorLanes;
    float y[lanes];
    for (int s = 0; s < lanes; ++s)
        y[s] = state[s];
    for (int i = 0; i < n; ++i)
    {
        const float* a = newer + i * lanes;
        const float* b = older + i * lanes;
        const float* w = weight + i * lanes;
        for (int s = 0; s < lanes; ++s)
            y[s] = flushed ((a[s] - y[s]) * w[s] + b[s]);
        for (int s = 0; s < lanes; ++s)
            out[s * outStride + i] = y[s];
    }
    for (int s = 0; s < lanes; ++s)
        state[s] = y[s];
}

// What a modulated all-pass stores and passes on after its interpolator gave
// y, with the gain base + jitter of each sample.
void allpassAfterRead (const float* __restrict y, const float* __restrict in, float base, const float* __restrict jitter, float* __restrict w, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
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
        outL[i] = flushed (wetL[i] * same + wetR[i] * cross + dryL[i] * dry);
        outR[i] = flushed (wetR[i] * same + wetL[i] * cross + dryR[i] * dry);
    }
}

// Bracketed sums in float, left to right; products and total in double.
void lateTapSums (const float* const* __restrict rows, float* __restrict tapL, float* __restrict tapR, int n) noexcept
{
    const float* const* r = rows;
    for (int j = 0; j < n; ++j)
    {
        const float sumL1 = r[0][j] - r[1][j] + r[2][j] - r[3][j] - r[4][j];
        const float sumL2 = r[5][j] + r[6][j] + r[7][j] - r[8][j] + r[9][j] + r[10][j] + r[11][j] - r[12][j];
        tapL[j] = static_cast<float> (0.219 * static_cast<double> (sumL1) + 0.469 * static_cast<double> (r[13][j]) + 0.064 * static_cast<double> (sumL2) + 0.045 * static_cast<double> (r[14][j]));
    }
    for (int j = 0; j < n; ++j)
    {
        const float sumR1 = r[15][j] - r[16][j] + r[17][j] - r[18][j] - r[19][j] - r[20][j];
        const float sumR2 = r[21][j] + r[22][j] + r[23][j] - r[24][j] + r[25][j] + r[26][j] + r[27][j] - r[28][j];
        tapR[j] = static_cast<float> (0.219 * static_cast<double> (sumR1) + 0.469 * static_cast<double> (r[29][j]) + 0.064 * static_cast<double> (sumR2) + 0.045 * static_cast<double> (r[30][j]));
    }
}

} // namespace

extern const spankernels_f table;
const spankernels_f table { interpolators, allpassAfterRead, decayingAfterRead, allpass, nested2, nested3, feedForward, wetDryMix, lateTapSums, kernelSetName };
