#pragma once
// Where the kernels of the last pass put their points (wide builds). In
// place, they leave the array in bit-reversed order for the final
// permutation. For the lengths whose array and a copy of it stay in the
// first-level cache, the stages run on the copy and the kernels store each
// point straight to its natural-order position in the caller's array
// (conjugated for the backward direction, as the permutation would), so the
// permutation's pass is not needed: the same values, only stored elsewhere.
#include "complex_pair.h"
#include "complex_pair_wide.h"

// The stores are expanded into the kernels, so that each place is a constant
// offset there.
#define DSP_PUT __attribute__((always_inline))

// Point j of a block stored back into the block.
struct InBlock {
  double* a;
  template <class Z>
  static Z moved(Z z) {
    return z;
  }
  DSP_PUT void put_moved(int j, cpx z) const { store(a + 2 * j, z); }
  // Points j, j + 1 from the first lanes of u and v, j + 4, j + 5 from the
  // second.
  DSP_PUT void put_crossed(int j, cpx2 u, cpx2 v) const {
    store(a + 2 * j, low_points(u, v));
    store(a + 2 * j + 8, high_points(u, v));
  }
};

// Bit reversal of the low `bits` bits of p.
inline int reversed_index(int p, int bits) {
  unsigned x = static_cast<unsigned>(p);
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
  x = __builtin_bswap32(x);
  return static_cast<int>(x >> (32 - bits));
}

// Point j of a block of K points that starts at point b of the bit-reversed
// array: its place is rev(b) + rev_K(j) * N/K, r and step being those two
// terms in doubles.
template <int K, bool Conj>
struct ToNaturalPlace {
  double* out;
  int r, step;
  DSP_PUT static constexpr int rev(int j) {
    int v = 0;
    for (int k = 1; k < K; k <<= 1) v = (v << 1) | ((j & k) ? 1 : 0);
    return v;
  }
  // The value as it is stored: conjugated for the backward direction.
  template <class Z>
  static Z moved(Z z) {
    if constexpr (Conj) return conj(z);
    return z;
  }
  DSP_PUT void put_moved(int j, cpx z) const { store(out + r + rev(j) * step, z); }
  DSP_PUT void put_crossed(int j, cpx2 u, cpx2 v) const {
    u = moved(u);
    v = moved(v);
    store(out + r + rev(j) * step, low_point(u));
    store(out + r + rev(j + 1) * step, low_point(v));
    store(out + r + rev(j + 4) * step, high_point(u));
    store(out + r + rev(j + 5) * step, high_point(v));
  }
};

// The last pass of the whole array: each block's place.
struct InPlace {
  template <int K>
  InBlock block(double* a) const {
    return {a};
  }
};

// The stages ran on `copy`; the result goes in natural order to `out`, the
// array of 2^bits points.
template <bool Conj>
struct ToNaturalOrder {
  double* out;
  const double* copy;
  int bits;
  template <int K>
  ToNaturalPlace<K, Conj> block(const double* a) const {
    const int b = static_cast<int>(a - copy) >> 1;
    return {out, 2 * reversed_index(b, bits), 2 * ((1 << bits) / K)};
  }
};
