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
#ifdef DSP_QUAD_PAIRS
#include "complex_quad.h"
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

template <class P>
inline void store_quad(double* p, int q, const Quad<P>& y) {
  store_quad(p, q, y.a0, y.a1, y.a2, y.a3);
}

// Kind a: S0 +- S1 untouched, U = D0 + i*D1 and V = D0 - i*D1 left to turn.
template <class P>
struct ButterflyA {
  P sum, dif, u, v;
};

template <class P>
inline ButterflyA<P> butterfly_a(const Quad<P>& x) {
  const P s0 = x.a0 + x.a2;
  const P d0 = x.a0 - x.a2;
  const P s1 = x.a1 + x.a3;
  const P d1 = x.a1 - x.a3;
  return {s0 + s1, s0 - s1, add_i(d0, d1), sub_i(d0, d1)};
}

// Kind b: P0 = A0 + i*A2, P1 = A0 - i*A2, P2 = A1 + i*A3, P3 = A1 - i*A3.
template <class P>
inline ButterflyA<P> butterfly_a(const double* p, int q) {
  return butterfly_a(load_quad<P>(p, q));
}

template <class P>
inline Quad<P> butterfly_b(const Quad<P>& x) {
  return {add_i(x.a0, x.a2), sub_i(x.a0, x.a2), add_i(x.a1, x.a3), sub_i(x.a1, x.a3)};
}

template <class P>
inline Quad<P> butterfly_b(const double* p, int q) {
  return butterfly_b(load_quad<P>(p, q));
}

// The kind-a butterfly on x, U turned by (c1, s1) and V by (c3, s3)
// conjugated. F is a double for one point, a factor pair for two.
template <class P, class F>
inline Quad<P> turned_a(const Quad<P>& x, F c1, F s1, F c3, F s3) {
  const ButterflyA<P> b = butterfly_a(x);
  return {b.sum, b.dif, turn(b.u, c1, s1), turn_conj(b.v, c3, s3)};
}

template <class P, class F>
inline void step_a(double* a, int j, int q, F c1, F s1, F c3, F s3) {
  store_quad(a + j, q, turned_a(load_quad<P>(a + j, q), c1, s1, c3, s3));
}

// The kind-b butterfly, with the factors of its four values.
template <class P, class F>
inline Quad<P> turned_b(const Quad<P>& x, F c0, F s0, F c2, F s2, F c1, F s1, F c3, F s3) {
  const Quad<P> p = butterfly_b(x);
  const P y0 = turn(p.a0, c0, s0);
  const P y2 = turn(p.a2, c2, s2);
  const P y1 = turn_conj(p.a1, c1, s1);
  const P y3 = turn_conj(p.a3, c3, s3);
  return {y0 + y2, y0 - y2, y1 + y3, y1 - y3};
}

template <class P, class F>
inline void step_b(double* a, int j, int q, F c0, F s0, F c2, F s2, F c1, F s1, F c3, F s3) {
  store_quad(a + j, q, turned_b(load_quad<P>(a + j, q), c0, s0, c2, s2, c1, s1, c3, s3));
}

#ifdef DSP_WIDE_PAIRS
// Entry i of the four read for g and for g + 1, as a factor pair.
inline factor2 entries(const double* w, int e, int i) { return factors(w[e + i], w[e + 4 + i]); }

// The stages of the small blocks are short enough that a call per group of
// butterflies would cost more than the grouping saves.
#define DSP_INLINE inline __attribute__((always_inline))

// The groups are placed so that each register stored is one the kernels read
// next (four doubles from a multiple of four): a 256-bit load of two separate
// 128-bit stores cannot take its value from the store buffer. Forward
// butterflies 2g and 2g + 2 go together for even g, mirrors q - 2g - 2 and
// q - 2g (of g + 1 and g, so their factors come reversed) for odd g.
// The four entries of g and g + 1, and for kind b the four from the other end.
struct Entries {
  factor2 c1, s1, c3, s3, d1, d2, d3, d4;
};

DSP_INLINE Entries entries_of(const double* w, int g, int n, bool other_end) {
  Entries f;
  f.c1 = entries(w, 4 * g, 0), f.s1 = entries(w, 4 * g, 1);
  f.c3 = entries(w, 4 * g, 2), f.s3 = entries(w, 4 * g, 3);
  if (other_end) {
    const int e = (n >> 1) - 4 * g - 4;
    f.d1 = entries(w, e, 0), f.d2 = entries(w, e, 1);
    f.d3 = entries(w, e, 2), f.d4 = entries(w, e, 3);
  }
  return f;
}

DSP_INLINE Quad<cpx2> pair_a(const Quad<cpx2>& x, int g, const double* w) {
  const Entries f = entries_of(w, g, 0, false);
  return turned_a(x, f.c1, f.s1, f.c3, f.s3);
}

DSP_INLINE Quad<cpx2> mirror_pair_a(const Quad<cpx2>& x, int g, const double* w) {
  const Entries f = entries_of(w, g, 0, false);
  return turned_a(x, reversed(f.s1), reversed(f.c1), reversed(f.s3), reversed(f.c3));
}

DSP_INLINE void pair_a(double* a, int g, int q, const double* w) {
  store_quad(a + 2 * g, q, pair_a(load_quad<cpx2>(a + 2 * g, q), g, w));
}

DSP_INLINE void mirror_pair_a(double* a, int g, int q, const double* w) {
  double* p = a + q - 2 * g - 2;
  store_quad(p, q, mirror_pair_a(load_quad<cpx2>(p, q), g, w));
}

// The same for kind b; the entries from the other end of the level run
// downwards, so they come in the opposite order.
DSP_INLINE Quad<cpx2> pair_b(const Quad<cpx2>& x, int g, int n, const double* w) {
  const Entries f = entries_of(w, g, n, true);
  return turned_b(x, f.c1, f.s1, reversed(f.d2), reversed(f.d1), f.c3, f.s3, reversed(f.d4), reversed(f.d3));
}

DSP_INLINE Quad<cpx2> mirror_pair_b(const Quad<cpx2>& x, int g, int n, const double* w) {
  const Entries f = entries_of(w, g, n, true);
  return turned_b(x, f.d1, f.d2, reversed(f.s1), reversed(f.c1), f.d3, f.d4, reversed(f.s3), reversed(f.c3));
}

DSP_INLINE void pair_b(double* a, int g, int n, int q, const double* w) {
  store_quad(a + 2 * g, q, pair_b(load_quad<cpx2>(a + 2 * g, q), g, n, w));
}

DSP_INLINE void mirror_pair_b(double* a, int g, int n, int q, const double* w) {
  double* p = a + q - 2 * g - 2;
  store_quad(p, q, mirror_pair_b(load_quad<cpx2>(p, q), g, n, w));
}

// One factor for both points.
inline factor2 both(double f) { return factors(f, f); }

// The ends of the block go with a neighbour of another form: butterfly 0
// (nothing to turn) with 2, and h (pi/4 or pi/8) with the mirror h + 2 of
// g = h/2 - 1. Both lanes run both forms; each keeps the results of its own.
DSP_INLINE Quad<cpx2> first_end_a(const Quad<cpx2>& x, const double* w) {
  const ButterflyA<cpx2> b = butterfly_a(x);
  const cpx2 u = blend(b.u, turn(b.u, both(w[4]), both(w[5])));
  const cpx2 v = blend(b.v, turn_conj(b.v, both(w[6]), both(w[7])));
  return {b.sum, b.dif, u, v};
}

DSP_INLINE Quad<cpx2> second_end_a(const Quad<cpx2>& x, int h, const double* w) {
  const double r = w[1];
  const double* f = w + 2 * h - 4;  // the entries of g = h/2 - 1
  const ButterflyA<cpx2> b = butterfly_a(x);
  const cpx2 u = blend(turn45(b.u, r), turn(b.u, both(f[1]), both(f[0])));
  const cpx2 v = blend(turn_m45(b.v, -r), turn_conj(b.v, both(f[3]), both(f[2])));
  return {b.sum, b.dif, u, v};
}

DSP_INLINE void ends_a(double* a, int h, int q, const double* w) {
  store_quad(a, q, first_end_a(load_quad<cpx2>(a, q), w));
  store_quad(a + h, q, second_end_a(load_quad<cpx2>(a + h, q), h, w));
}

// Kind b. Butterfly 0 adds i*turn45(p3) where the others add turn_conj(p3);
// butterfly h subtracts its turned fourth value where the others add it, so
// that value enters negated.
DSP_INLINE Quad<cpx2> first_end_b(const Quad<cpx2>& x, int n, const double* w) {
  const double r = w[1];
  const double* d = w + (n >> 1) - 4;  // the other end's entries of g = 1
  const Quad<cpx2> p = butterfly_b(x);
  const cpx2 y0 = blend(p.a0, turn(p.a0, both(w[4]), both(w[5])));
  const cpx2 y2 = blend(turn45(p.a2, r), turn(p.a2, both(d[1]), both(d[0])));
  const cpx2 y1 = blend(p.a1, turn_conj(p.a1, both(w[6]), both(w[7])));
  const cpx2 y3 = blend(times_i(turn45(p.a3, r)), turn_conj(p.a3, both(d[3]), both(d[2])));
  return {y0 + y2, y0 - y2, y1 + y3, y1 - y3};
}

DSP_INLINE Quad<cpx2> second_end_b(const Quad<cpx2>& x, int n, int h, const double* w) {
  const int q = n >> 2;
  const double c8 = w[q], s8 = w[q + 1];
  const double* f = w + 2 * h - 4;   // the entries of g = h/2 - 1
  const double* e = w + (n >> 1) - 2 * h + 4;  // and those from the other end
  const Quad<cpx2> p = butterfly_b(x);
  const cpx2 y0 = turn(p.a0, factors(c8, e[0]), factors(s8, e[1]));
  const cpx2 y2 = turn(p.a2, factors(s8, f[1]), factors(c8, f[0]));
  const cpx2 y1 = blend(turn(p.a1, both(s8), both(c8)), turn_conj(p.a1, both(e[2]), both(e[3])));
  const cpx2 y3 = blend(negated(turn(p.a3, both(c8), both(s8))), turn_conj(p.a3, both(f[3]), both(f[2])));
  return {y0 + y2, y0 - y2, y1 + y3, y1 - y3};
}

DSP_INLINE void ends_b(double* a, int n, int h, int q, const double* w) {
  store_quad(a, q, first_end_b(load_quad<cpx2>(a, q), n, w));
  store_quad(a + h, q, second_end_b(load_quad<cpx2>(a + h, q), n, h, w));
}

#endif

#ifdef DSP_QUAD_PAIRS
// Four butterflies at a time (AVX-512 build): g .. g + 3 at position 2g for
// g a multiple of 4, and the mirrors of g0 + 3 .. g0 at position q - 2g0 - 6.
// x holds the four entries of g and g + 1, y those of g + 2 and g + 3;
// entry I of each butterfly is spread over its point's lanes, in the order
// of the butterflies (up) or the opposite one (down).
template <int I>
inline factor4 up(quad_lanes x, quad_lanes y) {
  return {__builtin_shuffle(x, y, quad_index{I, I, 4 + I, 4 + I, 8 + I, 8 + I, 12 + I, 12 + I})};
}

template <int I>
inline factor4 down(quad_lanes x, quad_lanes y) {
  return {__builtin_shuffle(x, y, quad_index{12 + I, 12 + I, 8 + I, 8 + I, 4 + I, 4 + I, I, I})};
}

inline quad_lanes entries4(const double* w, int e) { return load_as<cpx4>(w + e).v; }

// Entry I of x[12..15] (twice), x[8..11], x[4..7]: butterflies 3, 3, 2, 1
// for x the entries of 0 .. 3, the points of the mirrors after h.
template <int I>
inline factor4 skewed(quad_lanes x, quad_lanes y) {
  return {__builtin_shuffle(x, y, quad_index{12 + I, 12 + I, 12 + I, 12 + I, 8 + I, 8 + I, 4 + I, 4 + I})};
}

// The ends of a stage of n doubles as two groups of four butterflies:
// positions 0 .. 6 (butterfly 0, untouched, and 1 .. 3) and h .. h + 6
// (butterfly h and the mirrors of h/2 - 1 .. h/2 - 3), h = n/8. Each lane
// runs its own butterfly's form, as the ends of the pairs do. Their factors
// come ready (turn4), made by the *_factors functions below from the level,
// so that a caller running many blocks of one size makes them once.
DSP_INLINE Quad<cpx4> low_quad_a(const Quad<cpx4>& x, turn4 tu, turn4 tv) {
  const ButterflyA<cpx4> b = butterfly_a(x);
  return {b.sum, b.dif, blend_first(b.u, turn(b.u, tu)), blend_first(b.v, turn_conj(b.v, tv))};
}

DSP_INLINE Quad<cpx4> high_quad_a(const Quad<cpx4>& x, double r, turn4 tu, turn4 tv) {
  const ButterflyA<cpx4> b = butterfly_a(x);
  const cpx4 u = blend_first(turn45(b.u, r), turn(b.u, tu));
  const cpx4 v = blend_first(turn_m45(b.v, -r), turn_conj(b.v, tv));
  return {b.sum, b.dif, u, v};
}

// Kind a's factors: U's and V's of the low group, then of the high one.
struct EndsA {
  turn4 lu, lv, hu, hv;
};

DSP_INLINE EndsA ends_a_factors(int h, const double* w) {
  const quad_lanes e = entries4(w, 0), f = entries4(w, 8);
  const quad_lanes g = entries4(w, 2 * h - 16), k = entries4(w, 2 * h - 8);
  return {ready(up<0>(e, f), up<1>(e, f)), ready(up<2>(e, f), up<3>(e, f)), ready(skewed<1>(g, k), skewed<0>(g, k)),
          ready(skewed<3>(g, k), skewed<2>(g, k))};
}

DSP_INLINE Quad<cpx4> low_quad_a(const Quad<cpx4>& x, const double* w) {
  const EndsA f = ends_a_factors(8, w);
  return low_quad_a(x, f.lu, f.lv);
}

DSP_INLINE Quad<cpx4> high_quad_a(const Quad<cpx4>& x, int h, const double* w) {
  const EndsA f = ends_a_factors(h, w);
  return high_quad_a(x, w[1], f.hu, f.hv);
}

// Kind b (level of n/2): the other end's entries of butterflies 1 .. 3 are
// w[n/2 - 12 .. n/2 - 1]; those of the mirrors next to h follow cos and
// sin pi/8 at w[n/4], w[n/4 + 1]. t0 .. t3 turn the four values of the
// low group; for the high one, t0, t2 and the third and fourth values'
// factors of the mirrors (t1, t3), the h lane's being (s8, c8) and (c8, s8).
struct EndsB {
  turn4 l0, l2, l1, l3, h0, h2, h1, h3, s8c8, c8s8;
};

DSP_INLINE EndsB ends_b_factors(int n, const double* w) {
  const int q = n / 4, h = n / 8;
  const quad_lanes e = entries4(w, 0), f = entries4(w, 8);
  const quad_lanes g = entries4(w, n / 2 - 16), k = entries4(w, n / 2 - 8);
  const quad_lanes e2 = entries4(w, 2 * h - 16), f2 = entries4(w, 2 * h - 8);
  const quad_lanes g2 = entries4(w, q), k2 = entries4(w, q + 8);
  const double c8 = w[q], s8 = w[q + 1];
  const factor4 sc = {blend_first({all4(s8).v}, {skewed<1>(e2, f2).v}).v};
  const factor4 cc = {blend_first({all4(c8).v}, {skewed<0>(e2, f2).v}).v};
  return {ready(up<0>(e, f), up<1>(e, f)),         ready(skewed<1>(g, k), skewed<0>(g, k)),
          ready(up<2>(e, f), up<3>(e, f)),         ready(skewed<3>(g, k), skewed<2>(g, k)),
          ready(up<0>(g2, k2), up<1>(g2, k2)),     ready(sc, cc),
          ready(up<2>(g2, k2), up<3>(g2, k2)),     ready(skewed<3>(e2, f2), skewed<2>(e2, f2)),
          ready(all4(s8), all4(c8)),               ready(all4(c8), all4(s8))};
}

DSP_INLINE Quad<cpx4> low_quad_b(const Quad<cpx4>& x, double r, const EndsB& f) {
  const Quad<cpx4> p = butterfly_b(x);
  const cpx4 y0 = blend_first(p.a0, turn(p.a0, f.l0));
  const cpx4 y2 = blend_first(turn45(p.a2, r), turn(p.a2, f.l2));
  const cpx4 y1 = blend_first(p.a1, turn_conj(p.a1, f.l1));
  const cpx4 y3 = blend_first(times_i(turn45(p.a3, r)), turn_conj(p.a3, f.l3));
  return {y0 + y2, y0 - y2, y1 + y3, y1 - y3};
}

DSP_INLINE Quad<cpx4> high_quad_b(const Quad<cpx4>& x, const EndsB& f) {
  const Quad<cpx4> p = butterfly_b(x);
  const cpx4 y0 = turn(p.a0, f.h0);
  const cpx4 y2 = turn(p.a2, f.h2);
  const cpx4 y1 = blend_first(turn(p.a1, f.s8c8), turn_conj(p.a1, f.h1));
  const cpx4 y3 = blend_first(negated(turn(p.a3, f.c8s8)), turn_conj(p.a3, f.h3));
  return {y0 + y2, y0 - y2, y1 + y3, y1 - y3};
}

DSP_INLINE Quad<cpx4> low_quad_b(const Quad<cpx4>& x, int n, const double* w) {
  return low_quad_b(x, w[1], ends_b_factors(n, w));
}

DSP_INLINE Quad<cpx4> high_quad_b(const Quad<cpx4>& x, int n, const double* w) {
  return high_quad_b(x, ends_b_factors(n, w));
}

// The factors of one group of four butterflies, ready: kind a's U and V,
// kind b's four values.
struct QuadA {
  turn4 u, v;
};
struct QuadB {
  turn4 t0, t2, t1, t3;
};

DSP_INLINE QuadA quad_a_factors(int g, const double* w) {
  const quad_lanes x = entries4(w, 4 * g), y = entries4(w, 4 * g + 8);
  return {ready(up<0>(x, y), up<1>(x, y)), ready(up<2>(x, y), up<3>(x, y))};
}

DSP_INLINE QuadA mirror_quad_a_factors(int g0, const double* w) {
  const quad_lanes x = entries4(w, 4 * g0), y = entries4(w, 4 * g0 + 8);
  return {ready(down<1>(x, y), down<0>(x, y)), ready(down<3>(x, y), down<2>(x, y))};
}

// Kind b: the entries from the other end of the level, for butterflies
// g .. g + 3, start at n/2 - 4g - 12 (u) and n/2 - 4g - 4 (v), in the
// opposite order.
DSP_INLINE QuadB quad_b_factors(int g, int n, const double* w) {
  const quad_lanes x = entries4(w, 4 * g), y = entries4(w, 4 * g + 8);
  const int e = (n >> 1) - 4 * g;
  const quad_lanes u = entries4(w, e - 12), v = entries4(w, e - 4);
  return {ready(up<0>(x, y), up<1>(x, y)), ready(down<1>(u, v), down<0>(u, v)), ready(up<2>(x, y), up<3>(x, y)),
          ready(down<3>(u, v), down<2>(u, v))};
}

DSP_INLINE QuadB mirror_quad_b_factors(int g0, int n, const double* w) {
  const quad_lanes x = entries4(w, 4 * g0), y = entries4(w, 4 * g0 + 8);
  const int e = (n >> 1) - 4 * g0;
  const quad_lanes u = entries4(w, e - 12), v = entries4(w, e - 4);
  return {ready(up<0>(u, v), up<1>(u, v)), ready(down<1>(x, y), down<0>(x, y)), ready(up<2>(u, v), up<3>(u, v)),
          ready(down<3>(x, y), down<2>(x, y))};
}

DSP_INLINE Quad<cpx4> turned(const Quad<cpx4>& x, const QuadA& f) {
  const ButterflyA<cpx4> b = butterfly_a(x);
  return {b.sum, b.dif, turn(b.u, f.u), turn_conj(b.v, f.v)};
}

DSP_INLINE Quad<cpx4> turned(const Quad<cpx4>& x, const QuadB& f) {
  const Quad<cpx4> p = butterfly_b(x);
  const cpx4 y0 = turn(p.a0, f.t0), y2 = turn(p.a2, f.t2);
  const cpx4 y1 = turn_conj(p.a1, f.t1), y3 = turn_conj(p.a3, f.t3);
  return {y0 + y2, y0 - y2, y1 + y3, y1 - y3};
}

// The same group of each of the blocks a... (at offset p, q apart): every
// block's values are read before the first is stored, since the blocks may
// lie a multiple of 4 KiB apart, where a read behind a store to another
// block would wait for it.
template <class Turn, class... Blocks>
DSP_INLINE void each_block(int p, int q, Turn turn, Blocks... a) {
  const Quad<cpx4> y[] = {turn(load_quad<cpx4>(a + p, q))...};
  int k = 0;
  ((store_quad(a + p, q, y[k++])), ...);
}

// The groups between the ends: the forward ones from position 8, the
// mirrors from h + 8; fwd(i, g) and mir(i, g0) give the factors of the
// i-th of each. The same stage may run on several blocks at once (a...),
// each group's factors made once for all of them.
template <class Fwd, class Mir, class... Blocks>
DSP_INLINE void quad_loops(int n, Fwd fwd, Mir mir, Blocks... a) {
  const int h = n >> 3, q = n >> 2;
  int i = 0;
  for (int g = 4; 2 * g < h; g += 4, i++) {
    const auto f = fwd(i, g);
    each_block(2 * g, q, [&f](const Quad<cpx4>& x) { return turned(x, f); }, a...);
  }
  i = 0;
  for (int g0 = h / 2 - 7; g0 >= 1; g0 -= 4, i++) {
    const auto f = mir(i, g0);
    each_block(q - 2 * g0 - 6, q, [&f](const Quad<cpx4>& x) { return turned(x, f); }, a...);
  }
}

// The kind-a stage of n doubles (h >= 16) on blocks a...
template <class... Blocks>
DSP_INLINE void quad_stage_a(int n, const double* w, Blocks... a) {
  const int h = n >> 3, q = n >> 2;
  const EndsA e = ends_a_factors(h, w);
  each_block(0, q, [&e](const Quad<cpx4>& x) { return low_quad_a(x, e.lu, e.lv); }, a...);
  each_block(h, q, [&e, w](const Quad<cpx4>& x) { return high_quad_a(x, w[1], e.hu, e.hv); }, a...);
  quad_loops(
      n, [w](int, int g) { return quad_a_factors(g, w); }, [w](int, int g0) { return mirror_quad_a_factors(g0, w); }, a...);
}

// All the factors of a stage of n doubles (n >= 128) in the order its
// groups take them, for a caller that runs the stage on many blocks: made
// once, then each factor is one aligned load.
template <int n>
struct ReadyA {
  EndsA ends;
  double r;
  QuadA fwd[n / 64 - 1], mir[n / 64 - 1];
};

template <int n>
struct ReadyB {
  EndsB ends;
  double r;
  QuadB fwd[n / 64 - 1], mir[n / 64 - 1];
};

template <int n>
ReadyA<n> ready_a(const double* w) {
  ReadyA<n> f;
  f.ends = ends_a_factors(n / 8, w);
  f.r = w[1];
  for (int i = 0; i < n / 64 - 1; i++) {
    f.fwd[i] = quad_a_factors(4 + 4 * i, w);
    f.mir[i] = mirror_quad_a_factors(n / 16 - 7 - 4 * i, w);
  }
  return f;
}

template <int n>
ReadyB<n> ready_b(const double* w) {
  ReadyB<n> f;
  f.ends = ends_b_factors(n, w);
  f.r = w[1];
  for (int i = 0; i < n / 64 - 1; i++) {
    f.fwd[i] = quad_b_factors(4 + 4 * i, n, w);
    f.mir[i] = mirror_quad_b_factors(n / 16 - 7 - 4 * i, n, w);
  }
  return f;
}

template <int n>
void stage_ready(double* a, const ReadyA<n>& f) {
  constexpr int h = n / 8, q = n / 4;
  store_quad(a, q, low_quad_a(load_quad<cpx4>(a, q), f.ends.lu, f.ends.lv));
  store_quad(a + h, q, high_quad_a(load_quad<cpx4>(a + h, q), f.r, f.ends.hu, f.ends.hv));
  quad_loops(n, [&f](int i, int) { return f.fwd[i]; }, [&f](int i, int) { return f.mir[i]; }, a);
}

template <int n>
void stage_ready(double* a, const ReadyB<n>& f) {
  constexpr int h = n / 8, q = n / 4;
  store_quad(a, q, low_quad_b(load_quad<cpx4>(a, q), f.r, f.ends));
  store_quad(a + h, q, high_quad_b(load_quad<cpx4>(a + h, q), f.ends));
  quad_loops(n, [&f](int i, int) { return f.fwd[i]; }, [&f](int i, int) { return f.mir[i]; }, a);
}
#endif

}  // namespace

void middle_stage_a(int n, double* a, const double* w) {
  const int h = n >> 3;
  const int q = n >> 2;

#ifdef DSP_QUAD_PAIRS
  // From 16 butterflies on: all in fours, the ends with their neighbours,
  // the other forward ones from position 8, the mirrors from h + 8.
  if (h >= 16) {
    quad_stage_a(n, w, a);
    return;
  }
#endif
#ifdef DSP_WIDE_PAIRS
  if (h >= 4) {
    ends_a(a, h, q, w);
    for (int g = 2; 2 * g < h - 2; g += 2) pair_a(a, g, q, w);
    for (int g = 1; 2 * g <= h - 6; g += 2) mirror_pair_a(a, g, q, w);
    return;
  }
#endif

  ButterflyA<cpx> b = butterfly_a<cpx>(a, q);
  store_quad(a, q, b.sum, b.dif, b.u, b.v);

  for (int g = 1; 2 * g < h; g++) {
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

#ifdef DSP_QUAD_PAIRS
  if (h >= 16) {
    store_quad(a, q, low_quad_b(load_quad<cpx4>(a, q), n, w));
    store_quad(a + h, q, high_quad_b(load_quad<cpx4>(a + h, q), n, w));
    quad_loops(
        n, [w, n](int, int g) { return quad_b_factors(g, n, w); },
        [w, n](int, int g0) { return mirror_quad_b_factors(g0, n, w); }, a);
    return;
  }
#endif
#ifdef DSP_WIDE_PAIRS
  if (h >= 4) {
    ends_b(a, n, h, q, w);
    for (int g = 2; 2 * g < h - 2; g += 2) pair_b(a, g, n, q, w);
    for (int g = 1; 2 * g <= h - 6; g += 2) mirror_pair_b(a, g, n, q, w);
    return;
  }
#endif

  {
    const double r = w[1];
    const Quad<cpx> p = butterfly_b<cpx>(a, q);
    const cpx y2 = turn45(p.a2, r);
    const cpx z = turn45(p.a3, r);
    store_quad(a, q, p.a0 + y2, p.a0 - y2, add_i(p.a1, z), sub_i(p.a1, z));
  }

  for (int g = 1; 2 * g < h; g++) {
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
