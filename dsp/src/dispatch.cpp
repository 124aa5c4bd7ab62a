// The size dispatch: which routines run, in which order, for each length.
// Every butterfly uses the positive exponent; the backward direction comes
// from conjugation (n > 32), index-negating permutations (32 and 16) or its
// own 4-point kernel (8). Built once per instruction set (transform_avx.cpp).
#include "fft_internal.h"
#ifdef DSP_QUAD_PAIRS
#include "registers64.h"
#endif

namespace {

#ifdef DSP_WIDE_PAIRS
// From 128 to 2048 points the first stage writes a copy on the stack, the
// other stages run on it and the last kernels store straight into natural
// order (final_order.h), so no permutation pass runs. (Measured: 2-6 %
// faster there; slower below, where the fixed costs weigh more, and much
// slower above, where array and copy no longer fit the first-level cache.)
constexpr int COPY_MIN = 256, COPY_MAX = 4096;

template <bool Bwd>
void via_copy(int n, double* a, int nw, const double* w) {
  alignas(64) double copy[COPY_MAX];
  first_stage<Bwd>(n, a, copy, twiddle_level(w, nw, n / 8));
  const ToNaturalOrder<Bwd> last{a, copy, __builtin_ctz(n) - 1};
  if (n > 512)
    recursive_stages_of(n, copy, nw, w, last);
  else
    leaf_of(n, 1, copy, nw, w, last);
}
#endif

template <bool Bwd>
inline void core(int n, double* a, const int* work, int nw, const double* w) {
#ifdef DSP_QUAD_PAIRS
  // 64 points fit the registers whole (registers64.h): no pass over memory
  // between the loads and the stores.
  if (n == 128) {
    transform64<Bwd>(a, twiddle_level(w, nw, 16), twiddle_level(w, nw, 4));
    return;
  }
#endif
#ifdef DSP_WIDE_PAIRS
  if (n >= COPY_MIN && n <= COPY_MAX) {
    via_copy<Bwd>(n, a, nw, w);
    return;
  }
#endif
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
