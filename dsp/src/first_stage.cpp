// First radix-4 split over the whole array. A quarter of the twiddles come
// from the level of size n/8; the ones between two stored angles are made by
// the half-angle identity (e^ia + e^ib) * 0.5/cos((b-a)/2) = e^i(a+b)/2, and
// the second half of each quarter uses mirror images, so no trigonometric
// function runs here.
// The AVX build (DSP_WIDE_PAIRS) runs the neighbouring butterflies j and
// j + 2, and their mirrors, in one register each.
#include "complex_pair.h"
#include "fft_internal.h"
#ifdef DSP_WIDE_PAIRS
#include "complex_pair_wide.h"
#endif
#ifdef DSP_QUAD_PAIRS
#include "complex_quad.h"
#endif

namespace {

template <class P>
struct Sums {
  P x0, x1, x2, x3;
};

// The backward direction reads the input conjugated; its conjugation is
// undone by the final permutation, not here.
template <bool Bwd, class P>
inline Sums<P> butterfly_sums(const double* p, int q) {
  P a0 = load_as<P>(p);
  P a2 = load_as<P>(p + 2 * q);
  if constexpr (Bwd) {
    a0 = conj(a0);
    a2 = conj(a2);
  }
  const P a1 = load_as<P>(p + q);
  const P a3 = load_as<P>(p + 3 * q);
  Sums<P> s{a0 + a2, a0 - a2, a1 + a3, a1 - a3};
  if constexpr (Bwd) {
    // x2 and x3 enter what follows with their imaginary parts negated.
    s.x2 = conj(s.x2);
    s.x3 = conj(s.x3);
  }
  return s;
}

template <class P>
struct Pair {
  P u, v;
};

// Reads butterfly g from in, stores its first two points in a and returns
// u = x1 + i*x3 and v = x1 - i*x3, still to be turned.
template <bool Bwd, class P = cpx>
inline Pair<P> butterfly_top(const double* in, double* a, int g, int q) {
  const Sums<P> s = butterfly_sums<Bwd, P>(in + g, q);
  store(a + g, s.x0 + s.x2);
  store(a + g + q, s.x0 - s.x2);
  return {add_i(s.x1, s.x3), sub_i(s.x1, s.x3)};
}

// Butterfly g with t1 = (c1.re, c1.im) and t3 = conj of the stored triple
// angle pair c3.
template <bool Bwd, class P>
inline void butterfly(const double* in, double* a, int g, int q, P t1, P c3) {
  const Pair<P> uv = butterfly_top<Bwd, P>(in, a, g, q);
  store(a + g + 2 * q, mul(t1, uv.u));
  store(a + g + 3 * q, mul_conj(c3, uv.v));
}

// The mirror butterfly q - g: t1 = (c1.im, c1.re), t3 = (c3.im, -c3.re).
template <bool Bwd, class P>
inline void mirror_butterfly(const double* in, double* a, int g, int q, P c1, P c3) {
  butterfly<Bwd>(in, a, g, q, swap(c1), swap(c3));
}

// Butterflies j and j + 2 with factors t and c, and their mirrors.
template <bool Bwd>
inline void four_butterflies(const double* in, double* a, int j, int q, cpx t1, cpx t3, cpx c1, cpx c3) {
#ifdef DSP_WIDE_PAIRS
  const cpx2 f1 = join(t1, c1), f3 = join(t3, c3);
  butterfly<Bwd>(in, a, j, q, f1, f3);
  // q - j - 2 comes first in memory.
  mirror_butterfly<Bwd>(in, a, q - j - 2, q, reversed(f1), reversed(f3));
#else
  butterfly<Bwd>(in, a, j, q, t1, t3);
  butterfly<Bwd>(in, a, j + 2, q, c1, c3);
  mirror_butterfly<Bwd>(in, a, q - j, q, t1, t3);
  mirror_butterfly<Bwd>(in, a, q - j - 2, q, c1, c3);
#endif
}

// From in to a (the same array or another one). A caller with a fixed
// length may give it as N, so that the quarters are fixed offsets.
template <bool Bwd, int N = 0>
void first_stage(int n, const double* in, double* a, const double* w) {
  if constexpr (N != 0) n = N;
  const int h = n >> 3;
  const int q = 2 * h;

  {
    const Pair<cpx> uv = butterfly_top<Bwd>(in, a, 0, q);
    store(a + 2 * q, uv.u);
    store(a + 3 * q, uv.v);
  }

  const double r = w[1];
  const double f1 = w[2];
  const double f3 = w[3];
  cpx c1 = make(1.0, 0.0);
  cpx c3 = make(1.0, 0.0);
  cpx t1 = c1;
  cpx t3 = c3;
  int k = 0;
  int j = 2;
#ifdef DSP_QUAD_PAIRS
  // Two steps of the loop below at a time (all but the last: their number is
  // odd): butterflies j .. j + 6 in one register each, their mirrors in
  // another. The table's entries of both steps come in one load; the two
  // interpolated factors are formed side by side.
  {
    const cpx4 spread = {quad_lanes{f1, f1, f3, f3, f1, f1, f3, f3}};
    cpx4 before = {quad_lanes{0, 0, 0, 0, 1.0, 0.0, 1.0, 0.0}};
    for (; j < h - 6; j += 8) {
      const cpx4 next = load_as<cpx4>(w + k + 4);  // c1, c3 of both steps
      const quad_lanes prev = __builtin_shuffle(before.v, next.v, quad_index{4, 5, 6, 7, 8, 9, 10, 11});
      const quad_lanes t = spread.v * (prev + next.v);  // t1, t3 of both steps
      const cpx4 q1 = {__builtin_shuffle(t, next.v, quad_index{0, 1, 8, 9, 4, 5, 12, 13})};
      const cpx4 q3 = {__builtin_shuffle(t, next.v, quad_index{2, 3, 10, 11, 6, 7, 14, 15})};
      butterfly<Bwd>(in, a, j, q, q1, q3);
      mirror_butterfly<Bwd>(in, a, q - j - 6, q, reversed(q1), reversed(q3));
      before = next;
      k += 8;
    }
    c1 = make(before.v[4], before.v[5]);
    c3 = make(before.v[6], before.v[7]);
  }
#endif
  for (; j < h - 2; j += 4) {
    k += 4;
    const cpx n1 = load(w + k);
    const cpx n3 = load(w + k + 2);
    t1 = scale(f1, c1 + n1);
    t3 = scale(f3, c3 + n3);
    c1 = n1;
    c3 = n3;
    four_butterflies<Bwd>(in, a, j, q, t1, t3, c1, c3);
  }

  // The upper neighbour of butterfly h - 2 is the angle pi/4: (r, r) for the
  // single angle and (-r, -r) for the conjugated triple angle.
  const cpx rr = make(r, r);
  t1 = scale(f1, c1 + rr);
  t3 = scale(f3, c3 - rr);
  butterfly<Bwd>(in, a, h - 2, q, t1, t3);

  {
    const Pair<cpx> uv = butterfly_top<Bwd>(in, a, h, q);
    store(a + h + 2 * q, turn45(uv.u, r));
    store(a + h + 3 * q, turn_m45(uv.v, -r));
  }

  mirror_butterfly<Bwd>(in, a, h + 2, q, t1, t3);
}

}  // namespace

void first_stage_fwd(int n, double* a, const double* w) { first_stage<false>(n, a, a, w); }

void first_stage_bwd(int n, double* a, const double* w) { first_stage<true>(n, a, a, w); }
