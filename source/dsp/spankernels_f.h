#pragma once

namespace velmora::dsp
{
// The arithmetic of the stages whose samples are independent over a run
// (each reads its line at least the run's length back), on contiguous arrays.
// Compiled once per instruction set from spankernels_impl.h, with the same
// operations per sample in the same order (no fused multiply-add), so every
// table gives the same bits; one is picked when a reverberator is prepared.
// No array a kernel writes may overlap another array of the same call.
struct spankernels_f
{
    // Modulated all-passes' interpolators are run in groups of up to
    // groupLanes that share read points, up to maxInterpolatorGroups groups
    // side by side, so that their recurrences overlap.
    static constexpr int groupLanes = 8;
    static constexpr int maxInterpolatorGroups = 6;

    // Where a modulated read lands (modallpass_f::readPoint): the integer
    // offset back from the read index and the newer sample's weight 1 - frac.
    struct readPoint
    {
        int offset;
        float a;
    };

    // One group's reads over a run: row j of window holds every lane's line
    // sample at one index (groupLanes floats); sample i reads row shift + i -
    // read[i].offset (newer) and the row before it (older), with the newer
    // one's weight read[i].a.
    struct interpolatorGroup
    {
        const float* window;
        const readPoint* read;
        int shift;
        float* out[groupLanes];
    };

    // Per group and lane, per sample i: y = flush ((newer - y) * weight +
    // older); lane k's outputs go to out[k]. state holds groupLanes values of
    // y per group before and after the run; rows is scratch of numGroups *
    // n * groupLanes floats.
    void (*interpolators) (const interpolatorGroup* groups, int numGroups, float* state, float* rows, int n) noexcept;
    // The rows of an interpolator group's window: out[j * groupLanes + k] =
    // lanes[k][j] for j < n.
    void (*interleave) (const float* const* lanes, float* out, int n) noexcept;
    // The least and greatest offset of a run's reads ({0, 0} for none).
    struct offsetRange
    {
        int lo;
        int hi;
    };

    // modallpass_f::readPoint (depth, mod[i]), or of -mod[i] when negate.
    offsetRange (*readPoints) (float depth, const float* mod, bool negate, readPoint* points, int n) noexcept;
    // The same read's offset and fraction frac (the older sample's weight).
    offsetRange (*readOffsets) (float depth, const float* mod, bool negate, int* offset, float* frac, int n) noexcept;
    // modallpass_f::process after its interpolated read y, gain base + jitter:
    // stores w = gain y + in and gives y - gain w.
    void (*allpassAfterRead) (const float* y, const float* in, float base, const float* jitter, float* w, float* out, int n) noexcept;
    // processDecaying after the read: the output is decay y - gain w.
    void (*decayingAfterRead) (const float* y, const float* in, float base, const float* jitter, float decay, float* w, float* out, int n) noexcept;
    // Schroeder all-pass with the line's samples z: stores w = in + g z and
    // gives flush (z - g w).
    void (*allpass) (const float* z, const float* in, float g, float* w, float* out, int n) noexcept;
    // nestedallpass2_f::process with line samples z1 (inner) and z2 (outer):
    // gives the values to store in both lines and the output.
    void (*nested2) (const float* z1, const float* z2, const float* in, const float* gains, float* w1, float* w2, float* out, int n) noexcept;
    // nestedallpass3_f::process with the innermost line's two read samples and
    // the newer one's weight 1 - frac, and the middle and outer lines' samples
    // z2 and z3: gives the values to store in the three lines and the output.
    void (*nested3) (const float* newer, const float* older, const float* frac, const float* z2, const float* z3, const float* in, const float* gains, float* w1, float* w2, float* w3, float* out, int n) noexcept;
    // dampedcomb_f::processFeedForward with the comb's samples z and feedback
    // gains[i]: flush (z gain + in).
    void (*feedForward) (const float* z, const float* gains, const float* in, float* out, int n) noexcept;
    // The output stage's width mix (gains in mixGain order), each side flushed.
    void (*wetDryMix) (const float* wetL, const float* wetR, const float* dryL, const float* dryR, const float* gains, float* outL, float* outR, int n) noexcept;
    // The late reverberator's two output sums from its tap rows, in the
    // order of its tap table.
    void (*lateTapSums) (const float* const* rows, float* tapL, float* tapR, int n) noexcept;
    const char* name;
};

// The order of `gains` for nested2.
enum nested2Gain
{
    nestedG1,
    nestedG2,
    nestedD1,
    nestedD2
};

// The order of `gains` for nested3.
enum nested3Gain
{
    nested3G1,
    nested3G2,
    nested3G3,
    nested3D1,
    nested3D2,
    nested3D3
};

// The order of `gains` for wetDryMix.
enum mixGain
{
    mixSame,
    mixCross,
    mixDry
};

// SSE2: what every x86-64 processor runs.
const spankernels_f& baselineSpanKernels() noexcept;
// AVX2 (without FMA), or null where the build or the processor lacks it.
const spankernels_f* avx2SpanKernels() noexcept;
// The widest table the processor runs; the baseline when the environment sets
// VELMORA_KERNELS=baseline or forceBaselineSpanKernels is on.
const spankernels_f& activeSpanKernels() noexcept;
// For tests: reverberators prepared from now on take the baseline (true) or
// the widest table (false).
void forceBaselineSpanKernels (bool force) noexcept;
}
