// Twiddle table and bit-reversal seeds. Only the first (largest) twiddle
// level costs trigonometric calls; each smaller level is copied from the one
// before, so a table built for nw holds, in its last nw' elements, exactly
// what a build for nw' would write.
#include <cmath>

#include "fft_internal.h"

void build_twiddle_table(int nw, int* work, double* w) {
  work[0] = nw;
  work[1] = 1;
  if (nw <= 2) return;

  const int h = nw >> 1;
  const double delta = std::atan(1.0) / h;
  const double c45 = std::cos(h * delta);
  w[0] = 1.0;
  w[1] = c45;
  if (h == 4) {
    w[2] = std::cos(2 * delta);
    w[3] = std::sin(2 * delta);
  } else if (h > 4) {
    build_bitrev_seeds(nw, work);
    w[2] = 0.5 / std::cos(2 * delta);
    w[3] = 0.5 / std::cos(6 * delta);
    for (int k = 4; k < h; k += 4) {
      w[k] = std::cos(k * delta);
      w[k + 1] = std::sin(k * delta);
      w[k + 2] = std::cos((3 * delta) * k);
      w[k + 3] = -std::sin((3 * delta) * k);
    }
  }

  // Halving the level size doubles the angle step: each new level keeps every
  // second quadruple of the previous one.
  int p = 0;
  int s = h;
  while (s > 2) {
    const int q = p + s;
    s >>= 1;
    w[q] = 1.0;
    w[q + 1] = c45;
    if (s == 4) {
      w[q + 2] = w[p + 4];
      w[q + 3] = w[p + 5];
    } else if (s > 4) {
      w[q + 2] = 0.5 / w[p + 4];
      w[q + 3] = 0.5 / w[p + 6];
      for (int k = 4; k < s; k += 4) {
        w[q + k] = w[p + 2 * k];
        w[q + k + 1] = w[p + 2 * k + 1];
        w[q + k + 2] = w[p + 2 * k + 2];
        w[q + k + 3] = w[p + 2 * k + 3];
      }
    }
    p = q;
  }
}

// Level m of the seed table (elements m .. 2m-1) holds 8*m*rev(j); each level
// is made from the one before, so smaller levels are the same in every build.
void build_bitrev_seeds(int nw, int* work) {
  work[2] = 0;
  work[3] = 16;
  int m = 2;
  int l = nw;
  while (l > 32) {
    for (int j = m; j < 2 * m; j++) {
      const int v = 4 * work[j];
      work[m + j] = v;
      work[2 * m + j] = v + 16 * m;
    }
    m <<= 1;
    l >>= 2;
  }
}
