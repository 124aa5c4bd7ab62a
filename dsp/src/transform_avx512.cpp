// The routines below complex_fft built a third time, for AVX-512 (F and VL),
// in namespace avx512: the AVX sources unchanged, with 32 vector registers and
// the wider instruction set's shuffles. Never with FMA; the target pragma
// comes after the library headers, as in transform_avx.cpp.
#include <immintrin.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#pragma GCC target("avx512f,avx512vl")
#define DSP_WIDE_PAIRS 1
#define DSP_QUAD_PAIRS 1

namespace avx512 {
#include "permutations.cpp"
#include "first_stage.cpp"
#include "middle_stages.cpp"
#include "kernels.cpp"
#include "decomposition.cpp"
#include "dispatch.cpp"
}  // namespace avx512
