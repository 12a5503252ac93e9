// Built with -mavx2 -mno-fma (see CMakeLists.txt); reached only through the
// table, after the processor reported AVX2.
#include "spankernels_f.h"

#include <cfloat>
#include <climits>

#include <immintrin.h>
#include <iterator>

namespace velmora::dsp::avx2
{
constexpr const char* kernelSetName = "AVX2";
#include "spankernels_impl.h"
}
