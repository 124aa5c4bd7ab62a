// The transform's entry: make sure the tables cover n, then dispatch by size.
// Every butterfly uses the positive exponent; the backward direction comes
// from conjugation (n > 32), index-negating permutations (32 and 16) or its
// own 4-point kernel (8).
// This file is compiled a second time, for AVX, by transform_avx.cpp
// (DSP_WIDE_PAIRS); the entry itself exists once.
#include <cassert>

#include "dsp/fft.h"
#include "fft_internal.h"
#ifndef DSP_WIDE_PAIRS
#include "fft_paths.h"
#endif

namespace {

template <bool Bwd>
inline void core(int n, double* a, const int* work, int nw, const double* w) {
  if (n > 8) {
    if (n > 32) {
      const double* level = twiddle_level(w, nw, n / 8);
      if constexpr (Bwd)
        first_stage_bwd(n, a, level);
      else
        first_stage_fwd(n, a, level);
      if (n > 512)
        recursive_stages(n, a, nw, w);
      else if (n > 128)
        leaf_block(n, 1, a, nw, w);
      else
        small_block(n, a, nw, w);
      if constexpr (Bwd)
        bitrev_permute_conj(n, work, a);
      else
        bitrev_permute(n, work, a);
    } else if (n == 32) {
      kernel16_a(a, twiddle_level(w, nw, 4));
      if constexpr (Bwd)
        bitrev_permute_16_rev(a);
      else
        bitrev_permute_16(a);
    } else {
      // Only entry 1 (cos pi/4) is read, the same in every level.
      kernel8_a(a, w);
      if constexpr (Bwd)
        bitrev_permute_8_rev(a);
      else
        bitrev_permute_8(a);
    }
  } else if (n == 8) {
    if constexpr (Bwd)
      kernel4_bwd(a);
    else
      kernel4_fwd(a);
  } else if (n == 4) {
    kernel2(a);
  }
}

}  // namespace

void forward_core(int n, double* a, const int* work, int nw, const double* w) { core<false>(n, a, work, nw, w); }

void backward_core(int n, double* a, const int* work, int nw, const double* w) { core<true>(n, a, work, nw, w); }

#ifndef DSP_WIDE_PAIRS

bool fft_path_available(FftPath path) {
#ifdef DSP_AVX_PATH
  if (path == FftPath::avx) {
    __builtin_cpu_init();  // in case of a call from a static constructor
    return __builtin_cpu_supports("avx");
  }
#endif
  return path == FftPath::pairs;
}

void complex_fft_on(FftPath path, int n, int direction, double* a, int* work, double* w) {
  assert(n >= 2 && (n & (n - 1)) == 0);
  assert(fft_path_available(path));
  int nw = work[0];
  if (n > 4 * nw) {
    nw = n >> 2;
    build_twiddle_table(nw, work, w);
  }
#ifdef DSP_AVX_PATH
  if (path == FftPath::avx) {
    if (direction >= 0)
      avx::forward_core(n, a, work, nw, w);
    else
      avx::backward_core(n, a, work, nw, w);
    return;
  }
#else
  (void)path;
#endif
  if (direction >= 0)
    forward_core(n, a, work, nw, w);
  else
    backward_core(n, a, work, nw, w);
}

void complex_fft(int n, int direction, double* a, int* work, double* w) {
  const FftPath path = fft_path_available(FftPath::avx) ? FftPath::avx : FftPath::pairs;
  complex_fft_on(path, n, direction, a, work, w);
}

#endif
