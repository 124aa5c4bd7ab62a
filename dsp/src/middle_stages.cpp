// Radix-4 steps inside the array, one per block kind. A twiddle level holds
// only angles below pi/4; each read of four entries serves a butterfly and
// its mirror, the mirror taking its angles by exchanging cosine and sine.
// The AVX build (DSP_WIDE_PAIRS) runs butterflies g and g + 1, and their
// mirrors, two at a time; the butterflies of a stage touch disjoint points,
// so only the grouping changes, not a single operation.
#include "complex_pair.h"
#include "fft_internal.h"
#ifdef DSP_WIDE_PAIRS
#include "complex_pair_wide.h"
#endif

namespace {

template <class P>
struct Quad {
  P a0, a1, a2, a3;
};

template <class P>
inline Quad<P> load_quad(const double* p, int q) {
  return {load_as<P>(p), load_as<P>(p + q), load_as<P>(p + 2 * q), load_as<P>(p + 3 * q)};
}

template <class P>
inline void store_quad(double* p, int q, P y0, P y1, P y2, P y3) {
  store(p, y0);
  store(p + q, y1);
  store(p + 2 * q, y2);
  store(p + 3 * q, y3);
}

// Kind a: S0 +- S1 untouched, U = D0 + i*D1 and V = D0 - i*D1 left to turn.
template <class P>
struct ButterflyA {
  P sum, dif, u, v;
};

template <class P>
inline ButterflyA<P> butterfly_a(const double* p, int q) {
  const Quad<P> x = load_quad<P>(p, q);
  const P s0 = x.a0 + x.a2;
  const P d0 = x.a0 - x.a2;
  const P s1 = x.a1 + x.a3;
  const P d1 = x.a1 - x.a3;
  return {s0 + s1, s0 - s1, add_i(d0, d1), sub_i(d0, d1)};
}

// Kind b: P0 = A0 + i*A2, P1 = A0 - i*A2, P2 = A1 + i*A3, P3 = A1 - i*A3.
template <class P>
inline Quad<P> butterfly_b(const double* p, int q) {
  const Quad<P> x = load_quad<P>(p, q);
  return {add_i(x.a0, x.a2), sub_i(x.a0, x.a2), add_i(x.a1, x.a3), sub_i(x.a1, x.a3)};
}

// The kind-a butterfly at j, U turned by (c1, s1) and V by (c3, s3)
// conjugated. F is a double for one point, a factor pair for two.
template <class P, class F>
inline void step_a(double* a, int j, int q, F c1, F s1, F c3, F s3) {
  const ButterflyA<P> b = butterfly_a<P>(a + j, q);
  store_quad(a + j, q, b.sum, b.dif, turn(b.u, c1, s1), turn_conj(b.v, c3, s3));
}

// The kind-b butterfly at j, with the factors of its four values.
template <class P, class F>
inline void step_b(double* a, int j, int q, F c0, F s0, F c2, F s2, F c1, F s1, F c3, F s3) {
  const Quad<P> p = butterfly_b<P>(a + j, q);
  const P y0 = turn(p.a0, c0, s0);
  const P y2 = turn(p.a2, c2, s2);
  const P y1 = turn_conj(p.a1, c1, s1);
  const P y3 = turn_conj(p.a3, c3, s3);
  store_quad(a + j, q, y0 + y2, y0 - y2, y1 + y3, y1 - y3);
}

#ifdef DSP_WIDE_PAIRS
// Entry i of the four read for g and for g + 1, as a factor pair.
inline factor2 entries(const double* w, int e, int i) { return factors(w[e + i], w[e + 4 + i]); }

// Butterflies 2g and 2g + 2 and their mirrors q - 2g - 2 and q - 2g (in
// that order in memory, so their factors come reversed).
inline void steps_a(double* a, int g, int q, const double* w) {
  const factor2 c1 = entries(w, 4 * g, 0), s1 = entries(w, 4 * g, 1);
  const factor2 c3 = entries(w, 4 * g, 2), s3 = entries(w, 4 * g, 3);
  step_a<cpx2>(a, 2 * g, q, c1, s1, c3, s3);
  step_a<cpx2>(a, q - 2 * g - 2, q, reversed(s1), reversed(c1), reversed(s3), reversed(c3));
}

// The same for kind b; the entries from the other end of the level run
// downwards, so they come in the opposite order.
inline void steps_b(double* a, int g, int n, int q, const double* w) {
  const factor2 c1 = entries(w, 4 * g, 0), s1 = entries(w, 4 * g, 1);
  const factor2 c3 = entries(w, 4 * g, 2), s3 = entries(w, 4 * g, 3);
  const int e = (n >> 1) - 4 * g - 4;
  const factor2 d1 = entries(w, e, 0), d2 = entries(w, e, 1);
  const factor2 d3 = entries(w, e, 2), d4 = entries(w, e, 3);
  step_b<cpx2>(a, 2 * g, q, c1, s1, reversed(d2), reversed(d1), c3, s3, reversed(d4), reversed(d3));
  step_b<cpx2>(a, q - 2 * g - 2, q, d1, d2, reversed(s1), reversed(c1), d3, d4, reversed(s3), reversed(c3));
}
#endif

}  // namespace

void middle_stage_a(int n, double* a, const double* w) {
  const int h = n >> 3;
  const int q = n >> 2;

  ButterflyA<cpx> b = butterfly_a<cpx>(a, q);
  store_quad(a, q, b.sum, b.dif, b.u, b.v);

  int g = 1;
#ifdef DSP_WIDE_PAIRS
  for (; 2 * g + 2 < h; g += 2) steps_a(a, g, q, w);
#endif
  for (; 2 * g < h; g++) {
    const double c1 = w[4 * g];
    const double s1 = w[4 * g + 1];
    const double c3 = w[4 * g + 2];
    const double s3 = w[4 * g + 3];  // the stored -sin 3theta, used as it is
    step_a<cpx>(a, 2 * g, q, c1, s1, c3, s3);
    step_a<cpx>(a, q - 2 * g, q, s1, c1, s3, c3);
  }

  const double r = w[1];
  b = butterfly_a<cpx>(a + h, q);
  store_quad(a + h, q, b.sum, b.dif, turn45(b.u, r), turn_m45(b.v, -r));
}

void middle_stage_b(int n, double* a, const double* w) {
  const int h = n >> 3;
  const int q = n >> 2;

  {
    const double r = w[1];
    const Quad<cpx> p = butterfly_b<cpx>(a, q);
    const cpx y2 = turn45(p.a2, r);
    const cpx z = turn45(p.a3, r);
    store_quad(a, q, p.a0 + y2, p.a0 - y2, add_i(p.a1, z), sub_i(p.a1, z));
  }

  int g = 1;
#ifdef DSP_WIDE_PAIRS
  for (; 2 * g + 2 < h; g += 2) steps_b(a, g, n, q, w);
#endif
  for (; 2 * g < h; g++) {
    const double c1 = w[4 * g];
    const double s1 = w[4 * g + 1];
    const double c3 = w[4 * g + 2];
    const double s3 = w[4 * g + 3];
    const int e = (n >> 1) - 4 * g;  // pi/4 - phi, from the other end of the level
    const double d1 = w[e];
    const double d2 = w[e + 1];
    const double d3 = w[e + 2];
    const double d4 = w[e + 3];
    step_b<cpx>(a, 2 * g, q, c1, s1, d2, d1, c3, s3, d4, d3);
    step_b<cpx>(a, q - 2 * g, q, d1, d2, s1, c1, d3, d4, s3, c3);
  }

  // At pi/8 the fourth value is turned by pi/8 instead of 9pi/8; the last two
  // stores trade places to make up for the sign.
  const double c8 = w[q];
  const double s8 = w[q + 1];
  const Quad<cpx> p = butterfly_b<cpx>(a + h, q);
  const cpx y0 = turn(p.a0, c8, s8);
  const cpx y2 = turn(p.a2, s8, c8);
  const cpx y1 = turn(p.a1, s8, c8);
  const cpx y3 = turn(p.a3, c8, s8);
  store_quad(a + h, q, y0 + y2, y0 - y2, y1 - y3, y1 + y3);
}
