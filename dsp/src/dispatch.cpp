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

#ifdef DSP_QUAD_PAIRS
// Point j of the same block of 8 in each quarter of the array, quarter Q in
// the lanes of point rev2(Q); out puts each register whole.
template <class Put>
struct AcrossQuarters {
  cpx4 x[8];
  Put out;
  DSP_PUT cpx4 get(int j) const { return x[j]; }
  DSP_PUT void put(int j, cpx4 z) const { out(j, z); }
};

// 512 points: the stages of the quarters and of their 32-point groups first,
// then the 8-point kernels across the four quarters, one quarter in each
// point of a register: the four points of a result register are neighbours
// in natural order, so each is stored whole instead of point by point 64
// points apart. Each block's kernel is the one the depth-first walk gives
// it: kinds a, b, a, and for the fourth block its group's (a, b, a, and the
// quarter's: a, b, a, a).
template <bool Bwd>
void across_512(double* a, double* copy, int nw, const double* w) {
  const double* ws = twiddle_level(w, nw, 16);
  const double* wb = twiddle_level(w, nw, 32);
  const double* w4 = twiddle_level(w, nw, 4);
  for (int Q = 0; Q < 4; Q++) block_stage(Q == 1 ? 0 : 1, 256, copy + 256 * Q, nw, w);
  for (int Q = 0; Q < 4; Q++)
    for (int g = 0; g < 4; g++) {
      double* b = copy + 256 * Q + 64 * g;
      const bool kind_a = g == 1 ? false : g == 3 ? Q != 1 : true;  // the group's stage
      const Quad<cpx4> lo = load_quad<cpx4>(b, 16), hi = load_quad<cpx4>(b + 8, 16);
      store_quad(b, 16, kind_a ? low_quad_a(lo, ws) : low_quad_b(lo, 64, wb));
      store_quad(b + 8, 16, kind_a ? high_quad_a(hi, 8, ws) : high_quad_b(hi, 64, wb));
    }
  for (int g = 0; g < 4; g++)
    for (int t = 0; t < 4; t++) {
      const double* b = copy + 64 * g + 16 * t;
      const int base = 16 * ((t & 1) << 1 | t >> 1) + 4 * ((g & 1) << 1 | g >> 1);  // rev2(t) 16 + rev2(g) 4
      auto out = [a, base](int j, cpx4 z) DSP_PUT {
        if constexpr (Bwd) z = conj(z);
        const int rj = (j & 1) << 2 | (j & 2) | (j >> 2);
        store(a + 2 * (base + 64 * rj), z);
      };
      AcrossQuarters<decltype(out)> pts = {{}, out};
      transpose_blocks(pts.x, load_as<cpx4>(b), load_as<cpx4>(b + 256), load_as<cpx4>(b + 512), load_as<cpx4>(b + 768));
      transpose_blocks(pts.x + 4, load_as<cpx4>(b + 8), load_as<cpx4>(b + 264), load_as<cpx4>(b + 520),
                       load_as<cpx4>(b + 776));
      const int kind = t == 1 || (t == 3 && g == 1) ? 1 : (t == 3 && g == 3) ? 2 : 0;  // a, b, mixed
      if (kind == 0) {
        eight_a<cpx4>(pts, w4);
      } else if (kind == 1) {
        eight_b<cpx4>(pts, w4);
      } else {
        // quarter 1 (lane 2) is of kind b
        cpx4 ya[8], yb[8];
        auto keep_a = [&ya](int j, cpx4 z) DSP_PUT { ya[j] = z; };
        auto keep_b = [&yb](int j, cpx4 z) DSP_PUT { yb[j] = z; };
        AcrossQuarters<decltype(keep_a)> pa = {{}, keep_a};
        AcrossQuarters<decltype(keep_b)> pb = {{}, keep_b};
        for (int j = 0; j < 8; j++) pa.x[j] = pb.x[j] = pts.x[j];
        eight_a<cpx4>(pa, w4);
        eight_b<cpx4>(pb, w4);
        for (int j = 0; j < 8; j++) out(j, take<4>(ya[j], yb[j]));
      }
    }
}
#endif

template <bool Bwd>
void via_copy(int n, double* a, int nw, const double* w) {
  alignas(64) double copy[COPY_MAX];
  first_stage<Bwd>(n, a, copy, twiddle_level(w, nw, n / 8));
#ifdef DSP_QUAD_PAIRS
  if (n == 1024) {
    across_512<Bwd>(a, copy, nw, w);
    return;
  }
#endif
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
