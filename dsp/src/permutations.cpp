// The final bit reversal that brings the butterflies' output into natural
// order. The general routines reach every pair of a swap through fixed
// offsets from two seed-table reads, so no index is reversed at run time;
// the conjugating variant finishes the backward direction. Both builds walk
// the swaps in the same groups; the AVX build (DSP_WIDE_PAIRS) holds each
// pair of neighbouring points in one register.
#include <utility>

#include "complex_pair.h"
#include "fft_internal.h"
#ifdef DSP_WIDE_PAIRS
#include "complex_pair_wide.h"
#endif

namespace {

template <bool Conj, class P>
inline P moved(P z) {
  if constexpr (Conj) return conj(z);
  return z;
}

#ifndef DSP_WIDE_PAIRS
// Two neighbouring points (x, x+2), as one AVX register holds them.
struct cpx2 {
  cpx p0, p1;
};
inline cpx2 load2(const double* p) { return {load(p), load(p + 2)}; }
inline void store(double* p, cpx2 z) {
  store(p, z.p0);
  store(p + 2, z.p1);
}
inline cpx2 conj(cpx2 z) { return {conj(z.p0), conj(z.p1)}; }
inline cpx2 low_points(cpx2 u, cpx2 v) { return {u.p0, v.p0}; }
inline cpx2 high_points(cpx2 u, cpx2 v) { return {u.p1, v.p1}; }
#endif

// The swaps come in groups of four: x <-> y, x+2 <-> y+H, x+H <-> y+2 and
// x+H+2 <-> y+H+2 (for x = y: x+2 <-> x+H, the other two stay). Held as the
// pairs (x, x+2) and (x+H, x+H+2), that is a 2 x 2 transpose. Points that
// stay are stored back too, conjugated in the backward direction.
// With Halves (wide builds) the transpose is left to the stores: each point
// is stored alone from the half of the register it was loaded into.
template <bool Conj, bool Halves>
inline void put_transposed(double* a, int x, int H, cpx2 lo, cpx2 hi) {
#ifdef DSP_WIDE_PAIRS
  if constexpr (Halves) {
    store(a + x, moved<Conj>(low_point(lo)));
    store(a + x + 2, moved<Conj>(low_point(hi)));
    store(a + x + H, moved<Conj>(high_point(lo)));
    store(a + x + H + 2, moved<Conj>(high_point(hi)));
    return;
  }
#endif
  store(a + x, moved<Conj>(low_points(lo, hi)));
  store(a + x + H, moved<Conj>(high_points(lo, hi)));
}

template <bool Conj, bool Halves>
inline void transpose_points(const double* in, double* a, int x, int H) {
  const cpx2 lo = load2(in + x), hi = load2(in + x + H);
  put_transposed<Conj, Halves>(a, x, H, lo, hi);
}

template <bool Conj, bool Halves>
inline void swap_groups(const double* in, double* a, int x, int y, int H) {
  const cpx2 xl = load2(in + x), xh = load2(in + x + H);
  const cpx2 yl = load2(in + y), yh = load2(in + y + H);
  put_transposed<Conj, Halves>(a, x, H, yl, yh);
  put_transposed<Conj, Halves>(a, y, H, xl, xh);
}

// The swaps of the pair (j, k): fields (rev(k), j) against (rev(j), k).
template <bool Conj, bool Halves>
inline void pair_swaps(const double* in, double* a, int u, int v, int S, int H, bool eight) {
  swap_groups<Conj, Halves>(in, a, u, v, H);
  if (eight) {
    swap_groups<Conj, Halves>(in, a, u + S, v + 2 * S, H);
    swap_groups<Conj, Halves>(in, a, u + 2 * S, v + S, H);
    swap_groups<Conj, Halves>(in, a, u + 3 * S, v + 3 * S, H);
  } else {
    swap_groups<Conj, Halves>(in, a, u + S, v + S, H);
  }
}

// The swaps of the diagonal (k, k), d being the offset of fields (rev(k), k).
template <bool Conj, bool Halves>
inline void diagonal_swaps(const double* in, double* a, int d, int S, int H, bool eight) {
  transpose_points<Conj, Halves>(in, a, d, H);
  if (eight) {
    swap_groups<Conj, Halves>(in, a, d + S, d + 2 * S, H);
    transpose_points<Conj, Halves>(in, a, d + 3 * S, H);
  } else {
    transpose_points<Conj, Halves>(in, a, d + S, H);
  }
}

// The pairs j < k and the diagonals, two values of k at a time: the points
// of fields (rev(j), k) and (rev(j), k + 1) share their cache lines, so each
// line of that scattered side is fetched once. The seeds hold the bit-
// reversed offsets of the inner field, so no index is reversed at run time;
// S and 2S address the middle field (l = 8: two bits, which trade places).
template <bool Conj, bool Halves>
void all_swaps(int m, const int* seed, int S, int H, bool eight, const double* in, double* a) {
  const int f = eight ? 2 : 1;
  for (int k = 0; k < m; k += 2) {
    const int u0 = f * seed[k], u1 = f * seed[k + 1];
    for (int j = 0; j < k; j++) {
      const int v = 4 * k + f * seed[j];
      pair_swaps<Conj, Halves>(in, a, 4 * j + u0, v, S, H, eight);
      pair_swaps<Conj, Halves>(in, a, 4 * j + u1, v + 4, S, H, eight);
    }
    pair_swaps<Conj, Halves>(in, a, 4 * k + u1, 4 * k + 4 + u0, S, H, eight);
    diagonal_swaps<Conj, Halves>(in, a, 4 * k + u0, S, H, eight);
    diagonal_swaps<Conj, Halves>(in, a, 4 * k + 4 + u1, S, H, eight);
  }
}

// From in to a: the same array, or a copy the stages ran on.
template <bool Conj>
void permute(int n, const int* work, const double* in, double* a) {
  int m = 1;
  int l = n >> 2;
  while (l > 8) {
    m <<= 1;
    l >>= 2;
  }
  const int H = n >> 1;
  const int S = 4 * m;
  const int* seed = work + m;
  const bool eight = l == 8;
#ifdef DSP_WIDE_PAIRS
  // Stores of halves measured faster for l = 4 (8192 and 32768 points: 18-28 %
  // aligned, 2x where the array is not on a 32-byte boundary) and from 65536
  // points on (2x), slower at 4096 and 16384 points.
  if (!eight || n >= 131072) {
    all_swaps<Conj, true>(m, seed, S, H, eight, in, a);
    return;
  }
#endif
  all_swaps<Conj, false>(m, seed, S, H, eight, in, a);
}

// Position q receives the point from position Src[q]: all points are loaded
// first, then the ones that move are stored, so no value is read after it
// has been overwritten. The expansion is straight-line code.
template <int... Src>
inline void gather_points(double* a) {
  const cpx from[] = {load(a + 2 * Src)...};
  [&]<std::size_t... Q>(std::index_sequence<Q...>) {
    ((Src != int(Q) ? store(a + 2 * Q, from[Q]) : void()), ...);
  }(std::make_index_sequence<sizeof...(Src)>{});
}

}  // namespace

void bitrev_permute(int n, const int* work, double* a) { permute<false>(n, work, a, a); }

void bitrev_permute_conj(int n, const int* work, double* a) { permute<true>(n, work, a, a); }

void bitrev_permute_from(int n, const int* work, const double* in, double* a) { permute<false>(n, work, in, a); }

void bitrev_permute_conj_from(int n, const int* work, const double* in, double* a) { permute<true>(n, work, in, a); }

void bitrev_permute_16(double* a) { gather_points<0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15>(a); }

// Also negates the index modulo 16, turning the forward result into the
// backward one.
void bitrev_permute_16_rev(double* a) { gather_points<0, 15, 7, 11, 3, 13, 5, 9, 1, 14, 6, 10, 2, 12, 4, 8>(a); }

void bitrev_permute_8(double* a) { gather_points<0, 4, 2, 6, 1, 5, 3, 7>(a); }

void bitrev_permute_8_rev(double* a) { gather_points<0, 7, 3, 5, 1, 6, 2, 4>(a); }
