// The routines below complex_fft built a second time, for AVX, in namespace
// avx: the same sources, where the loops that have a two-point form
// (DSP_WIDE_PAIRS) use it. The tables are shared with the portable build.
// The target pragma comes after the library headers, so that only this code
// is compiled for AVX (never with FMA) and nothing of it can stand in for a
// portable function at link time.
#include <immintrin.h>

#include <cassert>
#include <cstring>
#include <utility>

#pragma GCC target("avx")
#define DSP_WIDE_PAIRS 1

namespace avx {
#include "permutations.cpp"
#include "first_stage.cpp"
#include "middle_stages.cpp"
#include "kernels.cpp"
#include "decomposition.cpp"
#include "dispatch.cpp"
}  // namespace avx
