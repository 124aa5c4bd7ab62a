// Radix-4 steps inside the array, one per block kind. A twiddle level holds
// only angles below pi/4; each read of four entries serves a butterfly and
// its mirror, the mirror taking its angles by exchanging cosine and sine.
#include "complex_pair.h"
#include "fft_internal.h"

namespace {

struct Quad {
  cpx a0, a1, a2, a3;
};

inline Quad load_quad(const double* p, int q) { return {load(p), load(p + q), load(p + 2 * q), load(p + 3 * q)}; }

inline void store_quad(double* p, int q, cpx y0, cpx y1, cpx y2, cpx y3) {
  store(p, y0);
  store(p + q, y1);
  store(p + 2 * q, y2);
  store(p + 3 * q, y3);
}

// Kind a: S0 +- S1 untouched, U = D0 + i*D1 and V = D0 - i*D1 left to turn.
struct ButterflyA {
  cpx sum, dif, u, v;
};

inline ButterflyA butterfly_a(const double* p, int q) {
  const Quad x = load_quad(p, q);
  const cpx s0 = x.a0 + x.a2;
  const cpx d0 = x.a0 - x.a2;
  const cpx s1 = x.a1 + x.a3;
  const cpx d1 = x.a1 - x.a3;
  return {s0 + s1, s0 - s1, add_i(d0, d1), sub_i(d0, d1)};
}

// Kind b: P0 = A0 + i*A2, P1 = A0 - i*A2, P2 = A1 + i*A3, P3 = A1 - i*A3.
inline Quad butterfly_b(const double* p, int q) {
  const Quad x = load_quad(p, q);
  return {add_i(x.a0, x.a2), sub_i(x.a0, x.a2), add_i(x.a1, x.a3), sub_i(x.a1, x.a3)};
}

}  // namespace

void middle_stage_a(int n, double* a, const double* w) {
  const int h = n >> 3;
  const int q = n >> 2;

  ButterflyA b = butterfly_a(a, q);
  store_quad(a, q, b.sum, b.dif, b.u, b.v);

  for (int g = 1; 2 * g < h; g++) {
    const double c1 = w[4 * g];
    const double s1 = w[4 * g + 1];
    const double c3 = w[4 * g + 2];
    const double s3 = w[4 * g + 3];  // the stored -sin 3theta, used as it is

    int j = 2 * g;
    b = butterfly_a(a + j, q);
    store_quad(a + j, q, b.sum, b.dif, turn(b.u, c1, s1), turn_conj(b.v, c3, s3));

    j = q - 2 * g;
    b = butterfly_a(a + j, q);
    store_quad(a + j, q, b.sum, b.dif, turn(b.u, s1, c1), turn_conj(b.v, s3, c3));
  }

  const double r = w[1];
  b = butterfly_a(a + h, q);
  store_quad(a + h, q, b.sum, b.dif, turn45(b.u, r), turn_m45(b.v, -r));
}

void middle_stage_b(int n, double* a, const double* w) {
  const int h = n >> 3;
  const int q = n >> 2;

  {
    const double r = w[1];
    const Quad p = butterfly_b(a, q);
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

    int j = 2 * g;
    Quad p = butterfly_b(a + j, q);
    cpx y0 = turn(p.a0, c1, s1);
    cpx y2 = turn(p.a2, d2, d1);
    cpx y1 = turn_conj(p.a1, c3, s3);
    cpx y3 = turn_conj(p.a3, d4, d3);
    store_quad(a + j, q, y0 + y2, y0 - y2, y1 + y3, y1 - y3);

    j = q - 2 * g;
    p = butterfly_b(a + j, q);
    y0 = turn(p.a0, d1, d2);
    y2 = turn(p.a2, s1, c1);
    y1 = turn_conj(p.a1, d3, d4);
    y3 = turn_conj(p.a3, s3, c3);
    store_quad(a + j, q, y0 + y2, y0 - y2, y1 + y3, y1 - y3);
  }

  // At pi/8 the fourth value is turned by pi/8 instead of 9pi/8; the last two
  // stores trade places to make up for the sign.
  const double c8 = w[q];
  const double s8 = w[q + 1];
  const Quad p = butterfly_b(a + h, q);
  const cpx y0 = turn(p.a0, c8, s8);
  const cpx y2 = turn(p.a2, s8, c8);
  const cpx y1 = turn(p.a1, s8, c8);
  const cpx y3 = turn(p.a3, c8, s8);
  store_quad(a + h, q, y0 + y2, y0 - y2, y1 - y3, y1 + y3);
}
