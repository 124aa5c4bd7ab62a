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
template <int K, class Put>
struct AcrossQuarters {
  cpx4 x[K];
  Put out;
  DSP_PUT cpx4 get(int j) const { return x[j]; }
  DSP_PUT void put(int j, cpx4 z) const { out(j, z); }
};

// The kind of quarter `index` of a block of kind `parent` (true: kind a):
// the quarters of a block of kind s are of kinds a, b, a, s.
inline bool kind_of(int index, bool parent) { return index == 1 ? false : index == 3 ? parent : true; }

// The kernel of a kind on the points, or for the one block whose kind
// differs between the quarters (mixed) both, quarter 1 (lane 2) keeping kind
// b's results.
template <int K, class Points, class KindA, class KindB, class Put>
DSP_R64 void run_kernel(bool mixed, bool kind_a, const Points& pts, KindA kernel_a, KindB kernel_b, Put out) {
  if (!mixed) {
    if (kind_a)
      kernel_a(pts);
    else
      kernel_b(pts);
    return;
  }
  const cpx4* x = pts.x;
  cpx4 ya[K], yb[K];
  auto keep_a = [&ya](int j, cpx4 z) DSP_PUT { ya[j] = z; };
  auto keep_b = [&yb](int j, cpx4 z) DSP_PUT { yb[j] = z; };
  AcrossQuarters<K, decltype(keep_a)> pa = {{}, keep_a};
  AcrossQuarters<K, decltype(keep_b)> pb = {{}, keep_b};
  for (int j = 0; j < K; j++) pa.x[j] = pb.x[j] = x[j];
  kernel_a(pa);
  kernel_b(pb);
  for (int j = 0; j < K; j++) out(j, take<4>(ya[j], yb[j]));
}

// The stages of the quarters of an n-double copy down to blocks of S
// doubles, each level over the whole copy. Where a quarter holds more than
// one such block, the three kind-a quarters run side by side, each group's
// factors made once for the three. The stages of S doubles take their
// factors ready, made once for all blocks.
template <int S, int n>
DSP_R64 void quarter_stages(double* copy, int nw, const double* w) {
  const int quarter = n / 4, subs = quarter / S;
  const auto kind = kind_of;
  const ReadyA<S> ra = ready_a<S>(twiddle_level(w, nw, S / 4));
  const ReadyB<S> rb = ready_b<S>(twiddle_level(w, nw, S / 2));
  auto stage = [&ra, &rb](bool split, double* block) {
    if (split)
      stage_ready(block, ra);
    else
      stage_ready(block, rb);
  };
  if constexpr (subs > 1) {
    quad_stage_a(quarter, twiddle_level(w, nw, quarter / 4), copy, copy + 2 * quarter, copy + 3 * quarter);
    block_stage(false, quarter, copy + quarter, nw, w);
    for (int Q = 0; Q < 4; Q++)
      for (int i = 0; i < subs; i++) stage(kind(i, kind(Q, true)), copy + quarter * Q + S * i);
  } else {
    for (int Q = 0; Q < 4; Q++) stage(kind(Q, true), copy + quarter * Q);
  }
}

// 512 and 2048 points: the stages down to the 32-point groups first, each
// level over the whole array, then the 8-point kernels across the four
// quarters, one quarter in each point of a register: the four points of a
// result register are neighbours in natural order, so each is stored whole
// instead of point by point N/8 points apart. Every block gets the stage
// and kernel kind of the depth-first walk (kind_of). The length is a
// constant, so that every place is a fixed offset.
template <bool Bwd, int n>
void across_quarters(double* a, double* copy, int nw, const double* w) {
  const double* ws = twiddle_level(w, nw, 16);
  const double* wb = twiddle_level(w, nw, 32);
  const double* w4 = twiddle_level(w, nw, 4);
  const int quarter = n / 4, subs = n / 1024;  // 256-double blocks per quarter
  const auto kind = kind_of;
  quarter_stages<256, n>(copy, nw, w);
  const EndsA fa = ends_a_factors(8, ws);
  const EndsB fb = ends_b_factors(64, wb);
  for (int Q = 0; Q < 4; Q++)
    for (int i = 0; i < subs; i++) {
      const bool sub = subs > 1 ? kind(i, kind(Q, true)) : kind(Q, true);
      for (int g = 0; g < 4; g++) {
        double* b = copy + quarter * Q + 256 * i + 64 * g;
        const Quad<cpx4> lo = load_quad<cpx4>(b, 16), hi = load_quad<cpx4>(b + 8, 16);
        if (kind(g, sub)) {
          store_quad(b, 16, low_quad_a(lo, fa.lu, fa.lv));
          store_quad(b + 8, 16, high_quad_a(hi, ws[1], fa.hu, fa.hv));
        } else {
          store_quad(b, 16, low_quad_b(lo, wb[1], fb));
          store_quad(b + 8, 16, high_quad_b(hi, fb));
        }
      }
    }
  const int bits = subs > 1 ? 6 : 4;  // of (i, g, t)
  const int jstep = n / 16;           // rev3(j) times N/8 points, in points
  for (int i = 0; i < subs; i++)
    for (int g = 0; g < 4; g++)
      for (int t = 0; t < 4; t++) {
        const double* b = copy + 256 * i + 64 * g + 16 * t;
        const int base = 4 * reversed_index(16 * i + 4 * g + t, bits);
        auto out = [a, base, jstep](int j, cpx4 z) DSP_PUT {
          if constexpr (Bwd) z = conj(z);
          const int rj = (j & 1) << 2 | (j & 2) | (j >> 2);
          store(a + 2 * (base + jstep * rj), z);
        };
        AcrossQuarters<8, decltype(out)> pts = {{}, out};
        transpose_blocks(pts.x, load_as<cpx4>(b), load_as<cpx4>(b + quarter), load_as<cpx4>(b + 2 * quarter),
                         load_as<cpx4>(b + 3 * quarter));
        transpose_blocks(pts.x + 4, load_as<cpx4>(b + 8), load_as<cpx4>(b + quarter + 8),
                         load_as<cpx4>(b + 2 * quarter + 8), load_as<cpx4>(b + 3 * quarter + 8));
        // The kernel's kind: only the last block of the last group of the
        // last sub-block takes the quarter's kind, b for quarter 1 (lane 2).
        const bool last = t == 3 && g == 3 && (subs == 1 || i == 3);
        const bool kind_a = t == 3 ? (last || kind(g, subs > 1 ? kind(i, true) : true)) : t != 1;
        run_kernel<8>(
            last, kind_a, pts, [w4](const auto& p) DSP_PUT { eight_a<cpx4>(p, w4); },
            [w4](const auto& p) DSP_PUT { eight_b<cpx4>(p, w4); }, out);
      }
}

// 256 and 1024 points the same way with the 16-point kernels: the stages of
// the quarters and of their 64-point blocks, then the kernels across the
// quarters.
template <bool Bwd, int n>
void across_quarters16(double* a, double* copy, int nw, const double* w) {
  const double* w4 = twiddle_level(w, nw, 4);
  const double* wk = twiddle_level(w, nw, 16);
  const int quarter = n / 4, subs = n / 512;  // 64-point blocks per quarter
  const auto kind = kind_of;
  quarter_stages<128, n>(copy, nw, w);
  const int bits = subs > 1 ? 4 : 2;  // of (i, t)
  const int jstep = n / 32;           // rev4(j) times N/16 points, in points
  for (int i = 0; i < subs; i++)
    for (int t = 0; t < 4; t++) {
      const double* b = copy + 128 * i + 32 * t;
      const int base = 4 * reversed_index(4 * i + t, bits);
      auto out = [a, base, jstep](int j, cpx4 z) DSP_PUT {
        if constexpr (Bwd) z = conj(z);
        const int rj = (j & 1) << 3 | (j & 2) << 1 | (j & 4) >> 1 | (j >> 3);
        store(a + 2 * (base + jstep * rj), z);
      };
      AcrossQuarters<16, decltype(out)> pts = {{}, out};
      for (int r = 0; r < 4; r++)
        transpose_blocks(pts.x + 4 * r, load_as<cpx4>(b + 8 * r), load_as<cpx4>(b + quarter + 8 * r),
                         load_as<cpx4>(b + 2 * quarter + 8 * r), load_as<cpx4>(b + 3 * quarter + 8 * r));
      // Only the last block of the last 64-point block takes the quarter's
      // kind, b for quarter 1 (lane 2).
      const bool last = t == 3 && (subs == 1 || i == 3);
      const bool kind_a = t == 3 ? (last || kind(i, true)) : t != 1;
      run_kernel<16>(
          last, kind_a, pts, [w4](const auto& p) DSP_PUT { sixteen_a<cpx4>(p, w4); },
          [wk](const auto& p) DSP_PUT { sixteen_b<cpx4>(p, wk); }, out);
    }
}
#endif

template <bool Bwd>
void via_copy(int n, double* a, int nw, const double* w) {
  alignas(64) double copy[COPY_MAX];
  const double* level = twiddle_level(w, nw, n / 8);
#ifdef DSP_QUAD_PAIRS
  if (n == 1024 || n == 4096) {
    if (n == 1024) {
      first_stage<Bwd, 1024>(n, a, copy, level);
      across_quarters<Bwd, 1024>(a, copy, nw, w);
    } else {
      first_stage<Bwd, 4096>(n, a, copy, level);
      across_quarters<Bwd, 4096>(a, copy, nw, w);
    }
    return;
  }
#endif
  first_stage<Bwd>(n, a, copy, level);
#ifdef DSP_QUAD_PAIRS
  if (n == 512 || n == 2048) {
    if (n == 512)
      across_quarters16<Bwd, 512>(a, copy, nw, w);
    else
      across_quarters16<Bwd, 2048>(a, copy, nw, w);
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

#ifdef DSP_QUAD_PAIRS
// At 8192 points an array that is not on a 64-byte boundary would have every
// whole-register access of the stages straddle two cache lines: the first
// stage reads it and writes a copy on the stack that is, the other stages run
// there, and the final permutation reads the copy and puts the points into
// the array. The same passes as in place, only their ends move. (Measured:
// 2-4 % faster there; no faster at 4096 points, where the second array costs
// what the aligned stages gain.)
constexpr int ALIGNED = 16384;

template <bool Bwd>
void via_aligned(int n, double* a, const int* work, int nw, const double* w) {
  alignas(64) double copy[ALIGNED];
  first_stage<Bwd>(n, a, copy, twiddle_level(w, nw, n / 8));
  recursive_stages(n, copy, nw, w);
  if constexpr (Bwd)
    bitrev_permute_conj_from(n, work, copy, a);
  else
    bitrev_permute_from(n, work, copy, a);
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
  if (n == ALIGNED && reinterpret_cast<std::uintptr_t>(a) % 64 != 0) {
    via_aligned<Bwd>(n, a, work, nw, w);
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
