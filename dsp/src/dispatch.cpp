// The size dispatch: which routines run, in which order, for each length.
// Every butterfly uses the positive exponent; the backward direction comes
// from conjugation (n > 32), index-negating permutations (32 and 16) or its
// own 4-point kernel (8). Built once per instruction set (transform_avx.cpp).
#include "fft_internal.h"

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
