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

void allpass (const float* z, const float* in, float g, float* w, float* out, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const float v = in[j] + g * z[j];
        w[j] = v;
        out[j] = flushed (z[j] - g * v);
    }
}

void nested2 (const float* z1, const float* z2, const float* in, const float* gains, float* w1, float* w2, float* out, int n) noexcept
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

// Bracketed sums in float, left to right; products and total in double.
void lateTapSums (const float* const* rows, float* tapL, float* tapR, int n) noexcept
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
const spankernels_f table { allpass, nested2, lateTapSums, kernelSetName };
