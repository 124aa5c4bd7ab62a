#pragma once
// The 64-point transform of the AVX-512 build, held in 16 registers of four
// points from the first load to the last store: the first split stage, the
// four 16-point kernels and the bit reversal. Every point goes through the
// operations, on the same operands and in the same order, that the general
// path gives it (first_stage.cpp, kernels.cpp, permutations.cpp); only where
// the values live and how lanes are filled differ. A lane whose point has
// another form than its neighbours computes both and keeps its own (a
// blend); x - y is x + (-y), and a factor's sign may move into the product
// (-(c*x) is (-c)*x), both exact.
//
// Layout: after the first stage, block t (points 16t .. 16t + 15; kernels a,
// b, a, a) is four registers of its points 4r .. 4r + 3. Each kernel's first
// radix-4 runs across those registers. Its closing radix-4 runs across the
// lanes of a register, so each group k of the four blocks is transposed,
// block t going to lane rev2(t): then the closing runs across registers, one
// block per lane, and its outputs are the registers of the bit-reversed
// order, so no permutation follows.
#include <immintrin.h>

#include "complex_quad.h"

namespace {

#define DSP_R64 inline __attribute__((always_inline))

// The lanes of the points in mask M (bit p: point p).
constexpr __mmask8 lanes_of(int m) {
  __mmask8 k = 0;
  for (int p = 0; p < 4; p++)
    if (m & (1 << p)) k |= static_cast<__mmask8>(3 << (2 * p));
  return k;
}

// The points in M from v, the others from u.
template <int M>
DSP_R64 cpx4 take(cpx4 u, cpx4 v) {
  return {(quad_lanes)_mm512_mask_blend_pd(lanes_of(M), (__m512d)u.v, (__m512d)v.v)};
}

// Both parts of the points in M negated.
template <int M>
DSP_R64 quad_lanes negate(quad_lanes v) {
  const long long s = (long long)0x8000000000000000ull;
  const long long m0 = (M & 1) ? s : 0, m1 = (M & 2) ? s : 0, m2 = (M & 4) ? s : 0, m3 = (M & 8) ? s : 0;
  return (quad_lanes)((quad_index)v ^ quad_index{m0, m0, m1, m1, m2, m2, m3, m3});
}
template <int M>
DSP_R64 cpx4 negate(cpx4 z) {
  return {negate<M>(z.v)};
}

// turn45 and turn_m45 with a factor per point.
DSP_R64 cpx4 turn45_by(cpx4 z, quad_lanes h) { return {(z.v + flip_real(swapped(z.v))) * h}; }
DSP_R64 cpx4 turn_m45_by(cpx4 z, quad_lanes h) { return {(z - times_i(z)).v * h}; }

// Factors spread over the lanes of their points from the doubles of u
// (0 .. 7) and v (8 .. 15).
template <int P0, int P1, int P2, int P3>
DSP_R64 factor4 spread_of(quad_lanes u, quad_lanes v) {
  return {__builtin_shuffle(u, v, quad_index{P0, P0, P1, P1, P2, P2, P3, P3})};
}

DSP_R64 quad_lanes all_of(double f) { return quad_lanes{f, f, f, f, f, f, f, f}; }

// One group of the first stage: points 4g .. 4g + 3 of each quarter, with
// the factors of their second and third quarters (t1, t3).
template <bool Bwd, int G>
DSP_R64 void first_group(cpx4* x, factor4 c1, factor4 s1, factor4 c3, factor4 s3, double r) {
  cpx4 a0 = x[G], a2 = x[G + 8];
  if constexpr (Bwd) {
    a0 = conj(a0);
    a2 = conj(a2);
  }
  const cpx4 a1 = x[G + 4], a3 = x[G + 12];
  const cpx4 x0 = a0 + a2, x1 = a0 - a2;
  cpx4 x2 = a1 + a3, x3 = a1 - a3;
  if constexpr (Bwd) {
    x2 = conj(x2);
    x3 = conj(x3);
  }
  x[G] = x0 + x2;
  x[G + 4] = x0 - x2;
  const cpx4 u = add_i(x1, x3), v = sub_i(x1, x3);
  cpx4 tu = turn(u, c1, s1), tv = turn_conj(v, c3, s3);
  if constexpr (G == 0) {
    // point 0: nothing to turn
    tu = take<1>(tu, u);
    tv = take<1>(tv, v);
  } else if constexpr (G == 2) {
    // point 8: pi/4
    tu = take<1>(tu, turn45(u, r));
    tv = take<1>(tv, turn_m45(v, -r));
  }
  x[G + 8] = tu;
  x[G + 12] = tv;
}

// The first split stage; L is its level (16 doubles). Points 2k take the
// stored angles (L[4k] ..), points 2k + 1 the half-angle ones made from
// their neighbours as first_stage.cpp makes them, points 16 - p the mirrors.
template <bool Bwd>
DSP_R64 void first_stage64(cpx4* x, const double* L) {
  const quad_lanes z0 = load_as<cpx4>(L).v, z1 = load_as<cpx4>(L + 8).v;
  const quad_lanes one = {1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
  // The stored pairs of points 2, 4, 6 and the upper neighbour of 7: (r, r)
  // for the single angle, (-r, -r) for the triple one.
  const quad_lanes e1 = __builtin_shuffle(z0, z1, quad_index{4, 5, 8, 9, 12, 13, 1, 1});
  const quad_lanes e3 = negate<8>(__builtin_shuffle(z0, z1, quad_index{6, 7, 10, 11, 14, 15, 1, 1}));
  // Their lower neighbours: 1 for point 1.
  const quad_lanes d1 = __builtin_shuffle(e1, one, quad_index{8, 9, 0, 1, 2, 3, 4, 5});
  const quad_lanes d3 = __builtin_shuffle(e3, one, quad_index{8, 9, 0, 1, 2, 3, 4, 5});
  const quad_lanes o1 = all_of(L[2]) * (d1 + e1), o3 = all_of(L[3]) * (d3 + e3);  // points 1, 3, 5, 7
  const double r = L[1];
  first_group<Bwd, 0>(x, spread_of<0, 0, 8, 2>(o1, e1), spread_of<1, 1, 9, 3>(o1, e1), spread_of<0, 0, 8, 2>(o3, e3),
                      spread_of<1, 1, 9, 3>(o3, e3), r);
  first_group<Bwd, 1>(x, spread_of<10, 4, 12, 6>(o1, e1), spread_of<11, 5, 13, 7>(o1, e1),
                      spread_of<10, 4, 12, 6>(o3, e3), spread_of<11, 5, 13, 7>(o3, e3), r);
  first_group<Bwd, 2>(x, spread_of<0, 7, 13, 5>(o1, e1), spread_of<0, 6, 12, 4>(o1, e1), spread_of<0, 7, 13, 5>(o3, e3),
                      spread_of<0, 6, 12, 4>(o3, e3), r);
  first_group<Bwd, 3>(x, spread_of<11, 3, 9, 1>(o1, e1), spread_of<10, 2, 8, 0>(o1, e1),
                      spread_of<11, 3, 9, 1>(o3, e3), spread_of<10, 2, 8, 0>(o3, e3), r);
}

// The kind-a stage of a 64-point block (middle_stage_a at 128 doubles; W
// its level of 32): the first stage's forms with the stored factors of
// points 1 .. 7 (W[4p] ..) and their mirrors.
DSP_R64 void stage_a64(cpx4* x, const double* W) {
  const quad_lanes u0 = load_as<cpx4>(W + 4).v, u1 = load_as<cpx4>(W + 12).v;  // points 1, 2 | 3, 4
  const quad_lanes w2 = load_as<cpx4>(W + 16).v, w3 = load_as<cpx4>(W + 24).v;  // points 4, 5 | 6, 7
  const double r = W[1];
  first_group<false, 0>(x, spread_of<0, 0, 4, 8>(u0, u1), spread_of<1, 1, 5, 9>(u0, u1), spread_of<2, 2, 6, 10>(u0, u1),
                        spread_of<3, 3, 7, 11>(u0, u1), r);
  first_group<false, 1>(x, spread_of<0, 4, 8, 12>(w2, w3), spread_of<1, 5, 9, 13>(w2, w3),
                        spread_of<2, 6, 10, 14>(w2, w3), spread_of<3, 7, 11, 15>(w2, w3), r);
  first_group<false, 2>(x, spread_of<0, 13, 9, 5>(w2, w3), spread_of<0, 12, 8, 4>(w2, w3),
                        spread_of<0, 15, 11, 7>(w2, w3), spread_of<0, 14, 10, 6>(w2, w3), r);
  first_group<false, 3>(x, spread_of<13, 9, 5, 1>(u0, u1), spread_of<12, 8, 4, 0>(u0, u1),
                        spread_of<15, 11, 7, 3>(u0, u1), spread_of<14, 10, 6, 2>(u0, u1), r);
}

// One group of the kind-b stage: y0 .. y3 turned by (c0, s0), (c2, s2) and
// conjugated (c1, s1), (c3, s3). Point 0 keeps p0 and p1, turns p2 by pi/4
// and adds i*turn45(p3); point 8 comes in through its factors.
template <int G>
DSP_R64 void stage_b_group(cpx4* x, factor4 c0, factor4 s0, factor4 c2, factor4 s2, factor4 c1, factor4 s1, factor4 c3,
                           factor4 s3, double r) {
  const cpx4 p0 = add_i(x[G], x[G + 8]), p1 = sub_i(x[G], x[G + 8]);
  const cpx4 p2 = add_i(x[G + 4], x[G + 12]), p3 = sub_i(x[G + 4], x[G + 12]);
  cpx4 y0 = turn(p0, c0, s0), y2 = turn(p2, c2, s2);
  cpx4 y1 = turn_conj(p1, c1, s1), y3 = turn_conj(p3, c3, s3);
  if constexpr (G == 0) {
    y0 = take<1>(y0, p0);
    y2 = take<1>(y2, turn45(p2, r));
    y1 = take<1>(y1, p1);
    y3 = take<1>(y3, times_i(turn45(p3, r)));
  }
  x[G] = y0 + y2;
  x[G + 4] = y0 - y2;
  x[G + 8] = y1 + y3;
  x[G + 12] = y1 - y3;
}

// The kind-b stage of a 64-point block (middle_stage_b at 128 doubles; W its
// level of 64): point p takes W[4p] .. and, from the other end, W[64 - 4p]
// ..; its mirror 16 - p the same entries the other way round. Point 8 turns
// by (c8, s8) = W[32], W[33]: y1 by (s8, c8), y3 by (c8, s8) entering
// negated, both written as conjugated turns.
DSP_R64 void stage_b64(cpx4* x, const double* W) {
  const quad_lanes u0 = load_as<cpx4>(W + 4).v, u1 = load_as<cpx4>(W + 12).v;    // front, points 1, 2 | 3, 4
  const quad_lanes f2 = load_as<cpx4>(W + 16).v, f3 = load_as<cpx4>(W + 24).v;    // front, points 4, 5 | 6, 7
  const quad_lanes k0 = load_as<cpx4>(W + 32).v, k1 = load_as<cpx4>(W + 40).v;    // c8, s8, 7 | 6, 5 (other end)
  const quad_lanes b0 = load_as<cpx4>(W + 36).v, b1 = load_as<cpx4>(W + 44).v;    // other end, 7, 6 | 5, 4
  const quad_lanes z0 = load_as<cpx4>(W + 48).v, z1 = load_as<cpx4>(W + 56).v;    // other end, 4, 3 | 2, 1
  const double r = W[1], c8 = W[32], s8 = W[33];
  stage_b_group<0>(x, spread_of<0, 0, 4, 8>(u0, u1), spread_of<1, 1, 5, 9>(u0, u1), spread_of<0, 13, 9, 5>(z0, z1),
                   spread_of<0, 12, 8, 4>(z0, z1), spread_of<2, 2, 6, 10>(u0, u1), spread_of<3, 3, 7, 11>(u0, u1),
                   spread_of<0, 15, 11, 7>(z0, z1), spread_of<0, 14, 10, 6>(z0, z1), r);
  stage_b_group<1>(x, spread_of<0, 4, 8, 12>(f2, f3), spread_of<1, 5, 9, 13>(f2, f3), spread_of<13, 9, 5, 1>(b0, b1),
                   spread_of<12, 8, 4, 0>(b0, b1), spread_of<2, 6, 10, 14>(f2, f3), spread_of<3, 7, 11, 15>(f2, f3),
                   spread_of<15, 11, 7, 3>(b0, b1), spread_of<14, 10, 6, 2>(b0, b1), r);
  const cpx4 s8s = {all_of(s8)}, c8s = {all_of(c8)};
  auto at8 = [](factor4 f, cpx4 v) { return factor4{take<1>({f.v}, v).v}; };
  stage_b_group<2>(x, spread_of<0, 4, 8, 12>(k0, k1), spread_of<1, 5, 9, 13>(k0, k1), at8(spread_of<0, 13, 9, 5>(f2, f3), s8s),
                   at8(spread_of<0, 12, 8, 4>(f2, f3), c8s), spread_of<1, 6, 10, 14>(k0, k1),
                   {negate<1>(spread_of<0, 7, 11, 15>(k0, k1).v)}, at8(spread_of<0, 15, 11, 7>(f2, f3), negate<15>(c8s)),
                   at8(spread_of<0, 14, 10, 6>(f2, f3), s8s), r);
  stage_b_group<3>(x, spread_of<0, 4, 8, 12>(z0, z1), spread_of<1, 5, 9, 13>(z0, z1), spread_of<13, 9, 5, 1>(u0, u1),
                   spread_of<12, 8, 4, 0>(u0, u1), spread_of<2, 6, 10, 14>(z0, z1), spread_of<3, 7, 11, 15>(z0, z1),
                   spread_of<15, 11, 7, 3>(u0, u1), spread_of<14, 10, 6, 2>(u0, u1), r);
}

// The first radix-4 of kernel a: x[0..3] become B[.][k] in register k.
DSP_R64 void kernel_a_first(cpx4* x) {
  const cpx4 x0 = x[0] + x[2], x1 = x[0] - x[2], x2 = x[1] + x[3], x3 = x[1] - x[3];
  x[0] = x0 + x2;
  x[1] = add_i(x1, x3);
  x[2] = x0 - x2;
  x[3] = sub_i(x1, x3);
}

// Kernel b up to its closing: x[0..3] become (P0..P3), (P4..P7), (M0..M3),
// (M4..M7). L is its level, as the first stage's.
DSP_R64 void kernel_b_first(cpx4* x, const double* L) {
  const quad_lanes z0 = load_as<cpx4>(L).v, z1 = load_as<cpx4>(L + 8).v;
  const double h = L[1];
  const cpx4 p_lo = add_i(x[0], x[2]), m_lo = sub_i(x[0], x[2]);
  const cpx4 p_hi = add_i(x[1], x[3]), m_hi = sub_i(x[1], x[3]);
  // The level stores -sin 3pi/16 (L[7]); s3 is its negation.
  // p1..p3: (c1, s1), (c2, s2), (c3, s3); p5..p7: (s3, c3), (s2, c2), (s1, c1).
  const cpx4 pl = take<1>(turn(p_lo, spread_of<0, 4, 8, 6>(z0, z1), {negate<8>(spread_of<0, 5, 9, 7>(z0, z1).v)}), p_lo);
  const cpx4 ph = take<1>(turn(p_hi, {negate<2>(spread_of<0, 7, 9, 5>(z0, z1).v)}, spread_of<0, 6, 8, 4>(z0, z1)),
                          turn45(p_hi, h));
  // m1..m3: (c3, s3), (s2, c2), conj (s1, c1); m5..m7 enter negated (m1 - m5,
  // m2 - m6) but m7: -conj (c1, s1), -(c2, s2), (s3, c3); m4 as i*m4.
  const cpx4 ml = take<1>(turn(m_lo, spread_of<0, 6, 9, 5>(z0, z1), {negate<10>(spread_of<0, 7, 8, 4>(z0, z1).v)}), m_lo);
  const cpx4 mh = take<1>(turn(m_hi, {negate<14>(spread_of<0, 4, 8, 7>(z0, z1).v)}, {negate<4>(spread_of<0, 5, 9, 6>(z0, z1).v)}),
                          times_i(turn45(m_hi, h)));
  x[0] = pl + ph;
  x[1] = pl - ph;
  x[2] = ml + mh;
  x[3] = ml - mh;
}

// The lanes of block t are those of point rev2(t): blocks 0, 1, 2, 3 in
// lanes 0, 2, 1, 3. Block 1 is of kind b, block 3 of kind b when B3 is set.
// s0 .. s3 (one register of each block) transposed: x[q] = (s0[q], s2[q],
// s1[q], s3[q]).
DSP_R64 void transpose_blocks(cpx4* x, cpx4 s0, cpx4 s1, cpx4 s2, cpx4 s3) {
  auto pick = [](cpx4 u, cpx4 v, int i, int j) {
    const long long p = 2 * i, q = 2 * j;
    return cpx4{__builtin_shuffle(u.v, v.v, quad_index{p, p + 1, q, q + 1, p + 8, p + 9, q + 8, q + 9})};
  };
  const cpx4 u0 = pick(s0, s2, 0, 2), u1 = pick(s0, s2, 1, 3);  // (s0[0], s0[2], s2[0], s2[2]) ..
  const cpx4 u2 = pick(s1, s3, 0, 2), u3 = pick(s1, s3, 1, 3);
  x[0] = pick(u0, u2, 0, 2);
  x[2] = pick(u0, u2, 1, 3);
  x[1] = pick(u1, u3, 0, 2);
  x[3] = pick(u1, u3, 1, 3);
}

// The closing radix-4 of group k: e = x0 +- x2, o = x1 +- x3 with x2, x3 as
// the caller adjusted them, and the outputs e +- o, e2 +- i*o2, which are
// point 4 rev2(k) + j of each block (kind a; kind b's group rev2(k) is at
// the same place), handed to put as register 4 rev2(j) + k.
template <class Put>
DSP_R64 void closing(Put put, int k, cpx4 e, cpx4 e2, cpx4 o, cpx4 o2) {
  put(k, e + o);
  put(8 + k, e - o);
  put(4 + k, add_i(e2, o2));
  put(12 + k, sub_i(e2, o2));
}

// The closing radix-4s of the four 16-point kernels of x, their first parts
// done (kind a: B[.][k] in register k; kind b: P0.., P4.., M0.., M4..). h4,
// c2, s2: kind a's factors; hb: kind b's pi/4.
template <bool B3, class Put>
DSP_R64 void closings(const cpx4* x, double h4, double c2s, double s2s, double hb, Put put) {
  constexpr int B = B3 ? 12 : 4;  // the points whose lanes hold kind-b blocks
  const factor4 c2 = {all_of(c2s)}, s2 = {all_of(s2s)};
  const int b3 = B3 ? 1 : 0;  // block 3's register of group k: k, or rev2(k) for kind b
  cpx4 q[4];
  // k = 0: kind a and b alike.
  transpose_blocks(q, x[0], x[4], x[8], x[12]);
  closing(put, 0, q[0] + q[2], q[0] - q[2], q[1] + q[3], q[1] - q[3]);
  // k = 1: a: e = B01 + turn45(B21), o = turn(B11, c2, s2) + turn(B31, s2, c2);
  // b: M0 + M2, M1 - M3.
  {
    transpose_blocks(q, x[1], x[6], x[9], x[13 + b3]);
    const cpx4 x2 = take<B>(turn45(q[2], h4), q[2]);
    const cpx4 x1 = take<B>(turn(q[1], c2, s2), q[1]);
    const cpx4 x3 = take<B>(turn(q[3], s2, c2), negate<15>(q[3]));
    closing(put, 1, q[0] + x2, q[0] - x2, x1 + x3, x1 - x3);
  }
  // k = 2: both kinds e = add_i(x0, x2), o = turn45(add_i(x1, x3)), each with
  // its own level's pi/4.
  {
    transpose_blocks(q, x[2], x[5], x[10], x[14 - b3]);
    const quad_lanes hv = take<B>({all_of(h4)}, {all_of(hb)}).v;
    const cpx4 x2 = times_i(q[2]), x3 = times_i(q[3]);
    closing(put, 2, q[0] + x2, q[0] - x2, turn45_by(q[1] + x3, hv), turn45_by(q[1] - x3, hv));
  }
  // k = 3: a: e = B03 - turn_m45(B23), o = turn(B13, s2, c2) - turn(B33, c2, s2);
  // b: add_i(M4, M6), turn45(sub_i(M5, M7)).
  {
    transpose_blocks(q, x[3], x[7], x[11], x[15]);
    const cpx4 x2 = take<B>(turn_m45_by(q[2], all_of(-h4)), times_i(q[2]));
    const cpx4 x1 = take<B>(turn(q[1], s2, c2), q[1]);
    const cpx4 x3 = take<B>(turn(q[3], {-c2.v}, {-s2.v}), negate<15>(times_i(q[3])));
    const cpx4 o = x1 + x3, o2 = x1 - x3;
    closing(put, 3, q[0] + x2, q[0] - x2, take<B>(o, turn45(o, hb)), take<B>(o2, turn45(o2, hb)));
  }
}

// The first parts of the kernels a, b, a and a (B3 unset) or b; wb is
// kind b's level (16 doubles).
template <bool B3>
DSP_R64 void kernel_firsts(cpx4* x, const double* wb) {
  kernel_a_first(x);
  kernel_b_first(x + 4, wb);
  kernel_a_first(x + 8);
  if constexpr (B3)
    kernel_b_first(x + 12, wb);
  else
    kernel_a_first(x + 12);
}

// The 64-point transform in place: its registers come out in natural order.
template <bool Bwd>
DSP_R64 void transform64(double* a, const double* L, const double* w4) {
  cpx4 x[16];
  for (int r = 0; r < 16; r++) x[r] = load_as<cpx4>(a + 8 * r);
  first_stage64<Bwd>(x, L);
  kernel_firsts<false>(x, L);
  closings<false>(x, w4[1], w4[2], w4[3], L[1], [a](int r, cpx4 y) DSP_PUT {
    if constexpr (Bwd) y = conj(y);
    store(a + 8 * r, y);
  });
}

// A 64-point block of a leaf, its stage of kind a (split) or b and its four
// kernels, the last of the stage's kind; each point goes where last puts it
// (final_order.h). ws is the stage's level, w4 and wb the kernels'.
template <bool Split, class Last>
DSP_R64 void block64(double* a, const double* ws, const double* w4, const double* wb, Last last) {
  cpx4 x[16];
  for (int r = 0; r < 16; r++) x[r] = load_as<cpx4>(a + 8 * r);
  if constexpr (Split)
    stage_a64(x, ws);
  else
    stage_b64(x, ws);
  kernel_firsts<!Split>(x, wb);
  const auto place = last.template block<16>(a);
  using Place = decltype(place);
  const Place places[4] = {place, last.template block<16>(a + 64), last.template block<16>(a + 32),
                           last.template block<16>(a + 96)};  // by lane
  closings<!Split>(x, w4[1], w4[2], w4[3], wb[1], [&places](int r, cpx4 y) DSP_PUT {
    y = Place::moved(y);
    // register 4 rev2(j) + k: point 4 rev2(k) + j of each block
    const int k = r & 3, j = ((r >> 3) & 1) | ((r >> 1) & 2);
    const int p = 4 * (((k & 1) << 1) | (k >> 1)) + j;
    places[0].put_moved(p, cpx{__builtin_shufflevector(y.v, y.v, 0, 1)});
    places[1].put_moved(p, cpx{__builtin_shufflevector(y.v, y.v, 2, 3)});
    places[2].put_moved(p, cpx{__builtin_shufflevector(y.v, y.v, 4, 5)});
    places[3].put_moved(p, cpx{__builtin_shufflevector(y.v, y.v, 6, 7)});
  });
}

}  // namespace
