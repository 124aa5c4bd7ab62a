// The final bit reversal that brings the butterflies' output into natural
// order. The general routines reach every pair of a swap through fixed
// offsets from two seed-table reads, so no index is reversed at run time;
// the conjugating variant finishes the backward direction.
#include <utility>

#include "complex_pair.h"
#include "fft_internal.h"

namespace {

template <bool Conj>
inline cpx moved(cpx z) {
  if constexpr (Conj) return conj(z);
  return z;
}

template <bool Conj>
inline void swap_points(double* a, int x, int y) {
  const cpx px = load(a + x);
  const cpx py = load(a + y);
  store(a + x, moved<Conj>(py));
  store(a + y, moved<Conj>(px));
}

// A point that stays still has to be conjugated in the backward direction.
template <bool Conj>
inline void stay(double* a, int x) {
  if constexpr (Conj) a[x + 1] = -a[x + 1];
}

template <bool Conj>
void permute(int n, const int* work, double* a) {
  int m = 1;
  int l = n >> 2;
  while (l > 8) {
    m <<= 1;
    l >>= 2;
  }
  const int H = n >> 1;
  const int S = 4 * m;
  const int* seed = work + m;
  const int f = (l == 8) ? 2 : 1;

  for (int k = 0; k < m; k++) {
    for (int j = 0; j < k; j++) {
      const int u = 4 * j + f * seed[k];
      const int v = 4 * k + f * seed[j];
      if (l == 8) {
        swap_points<Conj>(a, u, v);
        swap_points<Conj>(a, u + S, v + 2 * S);
        swap_points<Conj>(a, u + 2 * S, v + S);
        swap_points<Conj>(a, u + 3 * S, v + 3 * S);
        swap_points<Conj>(a, u + 3 * S + H, v + 3 * S + 2);
        swap_points<Conj>(a, u + 2 * S + H, v + S + 2);
        swap_points<Conj>(a, u + S + H, v + 2 * S + 2);
        swap_points<Conj>(a, u + H, v + 2);
        swap_points<Conj>(a, u + H + 2, v + H + 2);
        swap_points<Conj>(a, u + S + H + 2, v + 2 * S + H + 2);
        swap_points<Conj>(a, u + 2 * S + H + 2, v + S + H + 2);
        swap_points<Conj>(a, u + 3 * S + H + 2, v + 3 * S + H + 2);
        swap_points<Conj>(a, u + 3 * S + 2, v + 3 * S + H);
        swap_points<Conj>(a, u + 2 * S + 2, v + S + H);
        swap_points<Conj>(a, u + S + 2, v + 2 * S + H);
        swap_points<Conj>(a, u + 2, v + H);
      } else {
        swap_points<Conj>(a, u, v);
        swap_points<Conj>(a, u + S, v + S);
        swap_points<Conj>(a, u + S + H, v + S + 2);
        swap_points<Conj>(a, u + H, v + 2);
        swap_points<Conj>(a, u + H + 2, v + H + 2);
        swap_points<Conj>(a, u + S + H + 2, v + S + H + 2);
        swap_points<Conj>(a, u + S + 2, v + S + H);
        swap_points<Conj>(a, u + 2, v + H);
      }
    }
    const int d = 4 * k + f * seed[k];
    if (l == 8) {
      stay<Conj>(a, d);
      swap_points<Conj>(a, d + 2, d + H);
      stay<Conj>(a, d + H + 2);
      swap_points<Conj>(a, d + S + 2, d + 2 * S + H);
      swap_points<Conj>(a, d + 2 * S + 2, d + S + H);
      swap_points<Conj>(a, d + 2 * S, d + S);
      swap_points<Conj>(a, d + 2 * S + H + 2, d + S + H + 2);
      stay<Conj>(a, d + 3 * S);
      swap_points<Conj>(a, d + 3 * S + 2, d + 3 * S + H);
      stay<Conj>(a, d + 3 * S + H + 2);
    } else {
      stay<Conj>(a, d);
      swap_points<Conj>(a, d + 2, d + H);
      stay<Conj>(a, d + H + 2);
      stay<Conj>(a, d + S);
      swap_points<Conj>(a, d + S + 2, d + S + H);
      stay<Conj>(a, d + S + H + 2);
    }
  }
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

void bitrev_permute(int n, const int* work, double* a) { permute<false>(n, work, a); }

void bitrev_permute_conj(int n, const int* work, double* a) { permute<true>(n, work, a); }

void bitrev_permute_16(double* a) { gather_points<0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15>(a); }

// Also negates the index modulo 16, turning the forward result into the
// backward one.
void bitrev_permute_16_rev(double* a) { gather_points<0, 15, 7, 11, 3, 13, 5, 9, 1, 14, 6, 10, 2, 12, 4, 8>(a); }

void bitrev_permute_8(double* a) { gather_points<0, 4, 2, 6, 1, 5, 3, 7>(a); }

void bitrev_permute_8_rev(double* a) { gather_points<0, 7, 3, 5, 1, 6, 2, 4>(a); }
