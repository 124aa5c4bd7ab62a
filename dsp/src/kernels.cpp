// Straight-line butterflies for the last passes on 16-, 8-, 4- and 2-point
// blocks. The a and b kernels use the positive exponent and leave their block
// in bit-reversed order; each reads its whole block before the first store.
// The AVX build (DSP_WIDE_PAIRS) runs a single 8-point kernel on two points
// per register, the lanes of each register doing the operations of two of the
// points of the formulas below, and two blocks of a kind with one block in
// each half of every register.
#include "complex_pair.h"
#include "fft_internal.h"
#ifdef DSP_WIDE_PAIRS
#include "complex_pair_wide.h"
#include "final_order.h"
#endif
#ifdef DSP_QUAD_PAIRS
#include "complex_quad.h"
#endif

namespace {

// The kernel bodies are expanded where they run, so that the places of their
// points are constants there and no block description goes through memory.
#define DSP_KERNEL inline __attribute__((always_inline))

// Complete 4-point transform; the backward one exchanges positions 1 and 3.
template <bool Bwd>
inline void four_point(double* a) {
  const cpx z0 = load(a), z1 = load(a + 2), z2 = load(a + 4), z3 = load(a + 6);
  const cpx x0 = z0 + z2, x1 = z0 - z2, x2 = z1 + z3, x3 = z1 - z3;
  store(a, x0 + x2);
  store(a + 2, Bwd ? sub_i(x1, x3) : add_i(x1, x3));
  store(a + 4, x0 - x2);
  store(a + 6, Bwd ? add_i(x1, x3) : sub_i(x1, x3));
}

#ifdef DSP_WIDE_PAIRS
// Both closing butterflies of an 8-point kernel: e, o, e', o' of the first in
// the first lanes of x, y, u, v, those of the second in the second lanes.
// W puts the points where they go (final_order.h).
template <class W>
inline void closing_butterflies(W out, cpx2 x, cpx2 y, cpx2 u, cpx2 v) {
  const cpx2 s = x + y, d = x - y, p = add_i(u, v), m = sub_i(u, v);
  out.put_crossed(0, s, d);
  out.put_crossed(2, p, m);
}

// Points 0..7 of the block in the registers (0, 1), (2, 3), (4, 5), (6, 7).
struct Block8 {
  cpx2 z01, z23, z45, z67;
};

inline Block8 load_block8(const double* a) { return {load2(a), load2(a + 4), load2(a + 8), load2(a + 12)}; }

// kernel8_a: the even points' sums in the first lanes, the odd points' in the
// second.
template <class W>
DSP_KERNEL void wide_kernel8_a(W out, const Block8& z, double h) {
  const cpx2 x0 = z.z01 + z.z45, x1 = z.z01 - z.z45, x2 = z.z23 + z.z67, x3 = z.z23 - z.z67;
  const cpx2 s0 = x0 + x2, s2 = x0 - x2;  // (e0, o0), (e2, o2)
  const cpx2 t1 = add_i(x1, x3), t3 = sub_i(x1, x3);
  const cpx2 s1 = blend(t1, turn45(t1, h)), s3 = blend(t3, turn45(t3, h));  // (e1, o1), (e3, o3)
  closing_butterflies(out, low_points(s0, s1), high_points(s0, s1), low_points(s2, s3), high_points(s2, s3));
}

// kernel8_b: (p0, p1), (p2, p3) and (m0, m1), (m2, m3) turned; m2 enters as
// i*m2 so that one sum gives (ms, nd) and one difference (md, ns).
template <class W>
DSP_KERNEL void wide_kernel8_b(W out, const Block8& z, double h, double c2, double s2) {
  const cpx2 p01 = add_i(z.z01, z.z45), p23 = add_i(z.z23, z.z67);
  const cpx2 m01 = sub_i(z.z01, z.z45), m23 = sub_i(z.z23, z.z67);
  const factor2 c = factors(c2, c2), s = factors(s2, s2);
  const cpx2 q01 = blend(p01, turn(p01, c, s));
  const cpx2 q23 = blend(turn45(p23, h), turn(p23, s, c));
  const cpx2 n01 = blend(m01, turn(m01, s, c));
  const cpx2 n23 = blend(times_i(turn45(m23, h)), turn(m23, c, s));
  const cpx2 ps = q01 + q23, pd = q01 - q23;  // (ps, qs), (pd, qd)
  const cpx2 ms = n01 + n23, md = n01 - n23;  // (ms, nd), (md, ns)
  closing_butterflies(out, low_points(ps, ms), high_points(ps, md), low_points(pd, md), high_points(pd, ms));
}
#endif

// Where a 16-point kernel finds its points: one block, or (wide builds) two
// blocks of the same kind side by side, the same point of each in the two
// halves of a register, so that each lane runs one block's formulas.
#ifdef DSP_WIDE_PAIRS
// The points read from a, put where W says.
template <class W = InBlock>
struct OneBlock {
  const double* a;
  W out;
  DSP_PUT cpx get(int j) const { return load(a + 2 * j); }
  DSP_PUT void put(int j, cpx z) const { out.put_moved(j, out.moved(z)); }
};
#else
struct OneBlock {
  double* a;
  cpx get(int j) const { return load(a + 2 * j); }
  void put(int j, cpx z) const { store(a + 2 * j, z); }
};
#endif

inline double spread(cpx, double f) { return f; }

#ifdef DSP_WIDE_PAIRS
template <class W = InBlock>
struct TwoBlocks {
  const double* a;
  const double* b;
  W out_a, out_b;
  DSP_PUT cpx2 get(int j) const { return join(load(a + 2 * j), load(b + 2 * j)); }
  DSP_PUT void put(int j, cpx2 z) const {
    z = out_a.moved(z);
    out_a.put_moved(j, low_point(z));
    out_b.put_moved(j, high_point(z));
  }
};


inline factor2 spread(cpx2, double f) { return factors(f, f); }
#endif
#ifdef DSP_QUAD_PAIRS
inline factor4 spread(cpx4, double f) { return all4(f); }
#endif

// Stores e + o, e - o, e' + i*o', e' - i*o' at points j .. j + 3.
template <class P, class Points>
DSP_KERNEL void closing_at(Points pts, int j, P e, P o, P e2, P o2) {
  pts.put(j, e + o);
  pts.put(j + 1, e - o);
  pts.put(j + 2, add_i(e2, o2));
  pts.put(j + 3, sub_i(e2, o2));
}

// p[j] = z[j] + i*z[j+H], m[j] = z[j] - i*z[j+H]: the first pass of the b
// kernels, H being half the block.
template <int H, class P, class Points>
DSP_KERNEL void split_halves(Points pts, P* p, P* m) {
  for (int j = 0; j < H; j++) {
    const P lo = pts.get(j);
    const P hi = pts.get(j + H);
    p[j] = add_i(lo, hi);
    m[j] = sub_i(lo, hi);
  }
}

template <class P, class Points>
DSP_KERNEL void sixteen_a(Points pts, const double* w) {
  const double h = w[1];
  const auto c2 = spread(P{}, w[2]);
  const auto s2 = spread(P{}, w[3]);

  // B[q][k]: 4-point butterfly on z[q], z[q+4], z[q+8], z[q+12].
  P B[4][4];
  for (int q = 0; q < 4; q++) {
    const P z0 = pts.get(q), z4 = pts.get(q + 4);
    const P z8 = pts.get(q + 8), z12 = pts.get(q + 12);
    const P x0 = z0 + z8, x1 = z0 - z8, x2 = z4 + z12, x3 = z4 - z12;
    B[q][0] = x0 + x2;
    B[q][1] = add_i(x1, x3);
    B[q][2] = x0 - x2;
    B[q][3] = sub_i(x1, x3);
  }

  // The factors of 3pi/4 and 9pi/8 are applied as -pi/4 and pi/8; the signs of
  // the closing butterflies below absorb the difference.
  const P c11 = turn(B[1][1], c2, s2);
  const P c13 = turn(B[1][3], s2, c2);
  const P c21 = turn45(B[2][1], h);
  const P c23 = turn_m45(B[2][3], h);
  const P c31 = turn(B[3][1], s2, c2);
  const P c33 = turn(B[3][3], c2, s2);

  closing_at(pts, 0, B[0][0] + B[2][0], B[1][0] + B[3][0], B[0][0] - B[2][0], B[1][0] - B[3][0]);
  closing_at(pts, 4, add_i(B[0][2], B[2][2]), turn45(add_i(B[1][2], B[3][2]), h), sub_i(B[0][2], B[2][2]),
             turn45(sub_i(B[1][2], B[3][2]), h));
  closing_at(pts, 8, B[0][1] + c21, c11 + c31, B[0][1] - c21, c11 - c31);
  closing_at(pts, 12, B[0][3] - c23, c13 - c33, B[0][3] + c23, c13 + c33);
}

template <class P, class Points>
DSP_KERNEL void sixteen_b(Points pts, const double* w) {
  const double h = w[1];
  const auto c1 = spread(P{}, w[4]);
  const auto s1 = spread(P{}, w[5]);
  const auto c3 = spread(P{}, w[6]);
  const auto s3 = spread(P{}, -w[7]);  // the level stores -sin 3pi/16
  const auto c2 = spread(P{}, w[8]);
  const auto s2 = spread(P{}, w[9]);

  P p[8], m[8];
  split_halves<8>(pts, p, m);

  const P p4 = turn45(p[4], h), m4 = turn45(m[4], h);
  const P p1 = turn(p[1], c1, s1), p5 = turn(p[5], s3, c3);
  const P p2 = turn(p[2], c2, s2), p6 = turn(p[6], s2, c2);
  const P p3 = turn(p[3], c3, s3), p7 = turn(p[7], s1, c1);
  // m5, m6, m3 and m7 are turned with the opposite sign of their true factors;
  // the signs of the sums below go with that.
  const P m1 = turn(m[1], c3, s3), m5 = turn_conj(m[5], c1, s1);
  const P m2 = turn(m[2], s2, c2), m6 = turn(m[6], c2, s2);
  const P m3 = turn_conj(m[3], s1, c1), m7 = turn(m[7], s3, c3);

  const P P0 = p[0] + p4, P4 = p[0] - p4;
  const P P1 = p1 + p5, P5 = p1 - p5;
  const P P2 = p2 + p6, P6 = p2 - p6;
  const P P3 = p3 + p7, P7 = p3 - p7;
  const P M0 = add_i(m[0], m4), M4 = sub_i(m[0], m4);
  const P M1 = m1 - m5, M5 = m1 + m5;
  const P M2 = m2 - m6, M6 = m2 + m6;
  const P M3 = m3 + m7, M7 = m3 - m7;

  closing_at(pts, 0, P0 + P2, P1 + P3, P0 - P2, P1 - P3);
  closing_at(pts, 4, add_i(P4, P6), turn45(add_i(P5, P7), h), sub_i(P4, P6), turn45(sub_i(P5, P7), h));
  closing_at(pts, 8, M0 + M2, M1 - M3, M0 - M2, M1 + M3);
  closing_at(pts, 12, add_i(M4, M6), turn45(sub_i(M5, M7), h), sub_i(M4, M6), turn45(add_i(M5, M7), h));
}

template <class P, class Points>
DSP_KERNEL void eight_a(Points pts, const double* w) {
  const double h = w[1];
  P z[8];
  for (int j = 0; j < 8; j++) z[j] = pts.get(j);

  P x0 = z[0] + z[4], x1 = z[0] - z[4], x2 = z[2] + z[6], x3 = z[2] - z[6];
  const P e0 = x0 + x2, e2 = x0 - x2, e1 = add_i(x1, x3), e3 = sub_i(x1, x3);

  x0 = z[1] + z[5], x1 = z[1] - z[5], x2 = z[3] + z[7], x3 = z[3] - z[7];
  const P o0 = x0 + x2, o2 = x0 - x2;
  const P o1 = turn45(add_i(x1, x3), h), o3 = turn45(sub_i(x1, x3), h);

  closing_at(pts, 0, e0, o0, e2, o2);
  closing_at(pts, 4, e1, o1, e3, o3);
}

template <class P, class Points>
DSP_KERNEL void eight_b(Points pts, const double* w) {
  const double h = w[1];
  const auto c2 = spread(P{}, w[2]);
  const auto s2 = spread(P{}, w[3]);
  P p[4], m[4];
  split_halves<4>(pts, p, m);

  const P p2 = turn45(p[2], h), m2 = turn45(m[2], h);
  const P p1 = turn(p[1], c2, s2), p3 = turn(p[3], s2, c2);
  const P m1 = turn(m[1], s2, c2), m3 = turn(m[3], c2, s2);

  const P ps = p[0] + p2, pd = p[0] - p2;
  const P qs = p1 + p3, qd = p1 - p3;
  const P ms = add_i(m[0], m2), md = sub_i(m[0], m2);
  const P ns = m1 - m3, nd = m1 + m3;
  closing_at(pts, 0, ps, qs, pd, qd);
  closing_at(pts, 4, ms, ns, md, nd);
}

}  // namespace

void kernel2(double* a) {
  const cpx z0 = load(a);
  const cpx z1 = load(a + 2);
  store(a, z0 + z1);
  store(a + 2, z0 - z1);
}

void kernel4_fwd(double* a) { four_point<false>(a); }

void kernel4_bwd(double* a) { four_point<true>(a); }

void kernel8_a(double* a, const double* w) {
#ifdef DSP_WIDE_PAIRS
  wide_kernel8_a(InBlock{a}, load_block8(a), w[1]);
#else
  eight_a<cpx>(OneBlock{a}, w);
#endif
}

void kernel8_b(double* a, const double* w) {
#ifdef DSP_WIDE_PAIRS
  wide_kernel8_b(InBlock{a}, load_block8(a), w[1], w[2], w[3]);
#else
  eight_b<cpx>(OneBlock{a}, w);
#endif
}

#ifdef DSP_WIDE_PAIRS
namespace {
// The kernels of the last pass with their points put where Last says
// (final_order.h): one block of a kind, or two at once.
template <class Last>
inline OneBlock<decltype(Last().template block<16>(nullptr))> one16(double* a, Last last) {
  return {a, last.template block<16>(a)};
}

template <int K, class Last>
inline TwoBlocks<decltype(Last().template block<K>(nullptr))> two(double* a, double* b, Last last) {
  return {a, b, last.template block<K>(a), last.template block<K>(b)};
}
}  // namespace

template <class Last>
void last_a(Points16, double* a, const double* w, Last last) {
  sixteen_a<cpx>(one16(a, last), w);
}

template <class Last>
void last_b(Points16, double* a, const double* w, Last last) {
  sixteen_b<cpx>(one16(a, last), w);
}

template <class Last>
void last_a_two(Points16, double* a, double* b, const double* w, Last last) {
  sixteen_a<cpx2>(two<16>(a, b, last), w);
}

template <class Last>
void last_b_two(Points16, double* a, double* b, const double* w, Last last) {
  sixteen_b<cpx2>(two<16>(a, b, last), w);
}

template <class Last>
void last_a(Points8, double* a, const double* w, Last last) {
  wide_kernel8_a(last.template block<8>(a), load_block8(a), w[1]);
}

template <class Last>
void last_b(Points8, double* a, const double* w, Last last) {
  wide_kernel8_b(last.template block<8>(a), load_block8(a), w[1], w[2], w[3]);
}

template <class Last>
void last_a_two(Points8, double* a, double* b, const double* w, Last last) {
  eight_a<cpx2>(two<8>(a, b, last), w);
}

template <class Last>
void last_b_two(Points8, double* a, double* b, const double* w, Last last) {
  eight_b<cpx2>(two<8>(a, b, last), w);
}

void kernel16_a(double* a, const double* w) { last_a(Points16{}, a, w, InPlace{}); }

void kernel16_b(double* a, const double* w) { last_b(Points16{}, a, w, InPlace{}); }

void kernel8_a_two(double* a, double* b, const double* w) { last_a_two(Points8{}, a, b, w, InPlace{}); }

void kernel8_b_two(double* a, double* b, const double* w) { last_b_two(Points8{}, a, b, w, InPlace{}); }

void kernel16_a_two(double* a, double* b, const double* w) { last_a_two(Points16{}, a, b, w, InPlace{}); }

void kernel16_b_two(double* a, double* b, const double* w) { last_b_two(Points16{}, a, b, w, InPlace{}); }
#else
void kernel16_a(double* a, const double* w) { sixteen_a<cpx>(OneBlock{a}, w); }

void kernel16_b(double* a, const double* w) { sixteen_b<cpx>(OneBlock{a}, w); }

namespace {
// The one-block kernel on each block in turn.
template <void (*K)(double*, const double*)>
inline void both_blocks(double* a, double* b, const double* w) {
  K(a, w);
  K(b, w);
}
}  // namespace

void kernel8_a_two(double* a, double* b, const double* w) { both_blocks<kernel8_a>(a, b, w); }

void kernel8_b_two(double* a, double* b, const double* w) { both_blocks<kernel8_b>(a, b, w); }

void kernel16_a_two(double* a, double* b, const double* w) { both_blocks<kernel16_a>(a, b, w); }

void kernel16_b_two(double* a, double* b, const double* w) { both_blocks<kernel16_b>(a, b, w); }
#endif
