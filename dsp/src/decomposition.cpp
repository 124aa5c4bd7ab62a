// Depth-first walk over the array after the first split stage: every block is
// carried through its stages and kernels while it is still in cache. The order
// comes from a leaf counter instead of recursion.
#include "fft_internal.h"
#ifdef DSP_WIDE_PAIRS
#include "final_order.h"
#endif
#ifdef DSP_QUAD_PAIRS
#include "registers64.h"
#endif

namespace {

#ifndef DSP_WIDE_PAIRS
// The portable builds' last pass is always in place, by the kernels above.
struct InPlace {};
inline void last_a(Points16, double* a, const double* w, InPlace) { kernel16_a(a, w); }
inline void last_b(Points16, double* a, const double* w, InPlace) { kernel16_b(a, w); }
inline void last_a_two(Points16, double* a, double* b, const double* w, InPlace) { kernel16_a_two(a, b, w); }
inline void last_b_two(Points16, double* a, double* b, const double* w, InPlace) { kernel16_b_two(a, b, w); }
inline void last_a(Points8, double* a, const double* w, InPlace) { kernel8_a(a, w); }
inline void last_b(Points8, double* a, const double* w, InPlace) { kernel8_b(a, w); }
inline void last_a_two(Points8, double* a, double* b, const double* w, InPlace) { kernel8_a_two(a, b, w); }
inline void last_b_two(Points8, double* a, double* b, const double* w, InPlace) { kernel8_b_two(a, b, w); }
#endif

// The stage of a block of m doubles, of the kind the split flag names.
inline void block_stage(int split, int m, double* block, int nw, const double* w) {
  if (split)
    middle_stage_a(m, block, twiddle_level(w, nw, m / 4));
  else
    middle_stage_b(m, block, twiddle_level(w, nw, m / 2));
}

// A leaf of n doubles whose own stage has run. Its quarters' stages come
// first; then the kernels of K points go two blocks of a kind at a time, the
// last sub-quarter of each quarter taking the kind of its quarter's stage.
template <class K, class Last>
void paired_leaf(int n, int split, double* a, int nw, const double* w, const double* wka, const double* wkb,
                 Last last) {
  const int q = n >> 2;
  const int s = q >> 2;
  block_stage(1, q, a, nw, w);
  block_stage(0, q, a + q, nw, w);
  block_stage(1, q, a + 2 * q, nw, w);
  block_stage(split, q, a + 3 * q, nw, w);

  for (int t = 0; t < 4; t++) last_a_two(K{}, a + t * q, a + t * q + 2 * s, wka, last);
  last_b_two(K{}, a + s, a + q + s, wkb, last);
  last_b_two(K{}, a + 2 * q + s, a + 3 * q + s, wkb, last);
  last_a_two(K{}, a + 3 * s, a + 2 * q + 3 * s, wka, last);
  if (split) {
    last_a(K{}, a + 3 * q + 3 * s, wka, last);
    last_b(K{}, a + q + 3 * s, wkb, last);
  } else {
    last_b_two(K{}, a + q + 3 * s, a + 3 * q + 3 * s, wkb, last);
  }
}

#ifdef DSP_WIDE_PAIRS
// A block of 64 doubles given its stage (kind a when split is set) and then
// its four 8-point kernels without leaving the registers: after the stage,
// quarter t of the block is held as its points (0, 1), (2, 3), (4, 5), (6, 7),
// as the kernels take them. ws is the stage's level, w4 the kernels'.
template <class Last>
void stage_and_kernels8(int split, double* a, const double* ws, const double* w4, Last last) {
  const int q = 16;
#ifdef DSP_QUAD_PAIRS
  {
    const Quad<cpx4> lo = load_quad<cpx4>(a, q), hi = load_quad<cpx4>(a + 8, q);
    const Quad<cpx4> y = split ? low_quad_a(lo, ws) : low_quad_b(lo, 64, ws);
    const Quad<cpx4> z = split ? high_quad_a(hi, 8, ws) : high_quad_b(hi, 64, ws);
    const double h = w4[1];
    auto block = [](cpx4 u, cpx4 v) { return Block8{first_half(u), second_half(u), first_half(v), second_half(v)}; };
    wide_kernel8_a(last.template block<8>(a), block(y.a0, z.a0), h);
    wide_kernel8_b(last.template block<8>(a + q), block(y.a1, z.a1), h, w4[2], w4[3]);
    wide_kernel8_a(last.template block<8>(a + 2 * q), block(y.a2, z.a2), h);
    if (split)
      wide_kernel8_a(last.template block<8>(a + 3 * q), block(y.a3, z.a3), h);
    else
      wide_kernel8_b(last.template block<8>(a + 3 * q), block(y.a3, z.a3), h, w4[2], w4[3]);
    return;
  }
#endif
  const Quad<cpx2> x0 = load_quad<cpx2>(a, q), x2 = load_quad<cpx2>(a + 4, q);
  const Quad<cpx2> x4 = load_quad<cpx2>(a + 8, q), x6 = load_quad<cpx2>(a + 12, q);
  Quad<cpx2> y0, y2, y4, y6;
  if (split) {
    y0 = first_end_a(x0, ws);
    y2 = pair_a(x2, 2, ws);
    y4 = second_end_a(x4, 8, ws);
    y6 = mirror_pair_a(x6, 1, ws);
  } else {
    y0 = first_end_b(x0, 64, ws);
    y2 = pair_b(x2, 2, 64, ws);
    y4 = second_end_b(x4, 64, 8, ws);
    y6 = mirror_pair_b(x6, 1, 64, ws);
  }
  const double h = w4[1];
  wide_kernel8_a(last.template block<8>(a), {y0.a0, y2.a0, y4.a0, y6.a0}, h);
  wide_kernel8_b(last.template block<8>(a + q), {y0.a1, y2.a1, y4.a1, y6.a1}, h, w4[2], w4[3]);
  wide_kernel8_a(last.template block<8>(a + 2 * q), {y0.a2, y2.a2, y4.a2, y6.a2}, h);
  const Block8 z = {y0.a3, y2.a3, y4.a3, y6.a3};
  if (split)
    wide_kernel8_a(last.template block<8>(a + 3 * q), z, h);
  else
    wide_kernel8_b(last.template block<8>(a + 3 * q), z, h, w4[2], w4[3]);
}
#endif

template <class Last>
void leaf_of(int n, int split, double* a, int nw, const double* w, Last last) {
  const double* w4 = twiddle_level(w, nw, 4);
#ifdef DSP_QUAD_PAIRS
  // Each 64-point quarter from its stage to its outputs in registers.
  if (n == 512) {
    const double* wa = twiddle_level(w, nw, 32);
    const double* wb = twiddle_level(w, nw, 64);
    const double* wk = twiddle_level(w, nw, 16);
    block64<true>(a, wa, w4, wk, last);
    block64<false>(a + 128, wb, w4, wk, last);
    block64<true>(a + 256, wa, w4, wk, last);
    if (split)
      block64<true>(a + 384, wa, w4, wk, last);
    else
      block64<false>(a + 384, wb, w4, wk, last);
    return;
  }
#endif
  if (n == 512)
    paired_leaf<Points16>(n, split, a, nw, w, w4, twiddle_level(w, nw, 16), last);
  else {
#ifdef DSP_WIDE_PAIRS
    const double* ws = twiddle_level(w, nw, 16);
    const double* wb = twiddle_level(w, nw, 32);
    stage_and_kernels8(1, a, ws, w4, last);
    stage_and_kernels8(0, a + 64, wb, w4, last);
    stage_and_kernels8(1, a + 128, ws, w4, last);
    stage_and_kernels8(split, a + 192, split ? ws : wb, w4, last);
#else
    paired_leaf<Points8>(256, split, a, nw, w, w4, w4, last);
#endif
  }
}

}  // namespace

void leaf_block(int n, int split, double* a, int nw, const double* w) { leaf_of(n, split, a, nw, w, InPlace{}); }

void small_block(int n, double* a, int nw, const double* w) {
  const double* w4 = twiddle_level(w, nw, 4);
  if (n == 128) {
    kernel16_a_two(a, a + 64, w4);
    kernel16_b(a + 32, twiddle_level(w, nw, 16));
    kernel16_a(a + 96, w4);
  } else {
    kernel8_a_two(a, a + 32, w4);
    kernel8_b(a + 16, w4);
    kernel8_a(a + 48, w4);
  }
}

// Leaf k (counted from the end, ending at j) is quarter 2, 1 or 0 of a block
// of 4n whose stage has run when k mod 4 is 1, 2 or 3. When k ends in t zero
// digits in base 4, the t blocks of 4n .. 4^t n ending at j still need their
// stages; the first non-zero digit gives their common kind.
int tree_stage(int n, int j, int k, double* a, int nw, const double* w) {
  if (k & 3) {
    const int split = k & 1;
    block_stage(split, n, a + j - n, nw, w);
    return split;
  }
  int m = n;
  int i = k;
  while ((i & 3) == 0) {
    m <<= 2;
    i >>= 2;
  }
  const int split = i & 1;
  while (m > 128) {
    block_stage(split, m, a + j - m, nw, w);
    m >>= 2;
  }
  return split;
}

namespace {

template <class Last>
void recursive_stages_of(int n, double* a, int nw, const double* w, Last last) {
  // Descent along the end of the array: the last block of each size is the
  // last quarter of a kind-a block.
  int m = n;
  while (m > 512) {
    m >>= 2;
    middle_stage_a(m, a + n - m, twiddle_level(w, nw, m / 4));
  }
  leaf_of(m, 1, a + n - m, nw, w, last);

  int k = 0;
  for (int j = n - m; j > 0; j -= m) {
    k++;
    const int split = tree_stage(m, j, k, a, nw, w);
    leaf_of(m, split, a + j - m, nw, w, last);
  }
}

}  // namespace

void recursive_stages(int n, double* a, int nw, const double* w) { recursive_stages_of(n, a, nw, w, InPlace{}); }
