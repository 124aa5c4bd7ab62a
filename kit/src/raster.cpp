#include "raster.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {
namespace {

using Wide = __int128;  // products of two 33-bit values in the clipping setup

Wide floor_div(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

Wide ceil_div(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Step indexes i (from 0) whose coordinate start + step * i lies in [0, limit).
void clip_steps(long long start, int step, long long limit, long long& lo, long long& hi) {
  if (step > 0) {
    lo = std::max(lo, -start);
    hi = std::min(hi, limit - 1 - start);
  } else {
    lo = std::max(lo, start - limit + 1);
    hi = std::min(hi, start);
  }
}

// The walk moves a pixel pointer: one row or column along the major axis a
// step, one across when the remainder passes 2 major. It draws p and the
// `steps` pixels after it, and only ever points at pixels that are drawn.
inline void walk(std::uint32_t* p, long long steps, long long major_stride,
                 long long minor_stride, long long rem, long long two_minor, long long two_major,
                 std::uint32_t colour) {
  *p = colour;
  for (; steps > 0; --steps) {
    p += major_stride;
    rem += two_minor;
    if (rem >= two_major) {
      rem -= two_major;
      p += minor_stride;
    }
    *p = colour;
  }
}

bool inside(int v, int limit) { return static_cast<unsigned>(v) < static_cast<unsigned>(limit); }

// n pixels from p on set to colour. At -O2 std::fill of 32-bit values stays
// one 4-byte store per pixel, which made clearing a large rectangle about
// ten times slower than 16-byte stores.
void fill_run(std::uint32_t* p, long long n, std::uint32_t colour) {
#if defined(__SSE2__)
  for (; n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0; --n) *p++ = colour;
  const __m128i v = _mm_set1_epi32(static_cast<int>(colour));
  for (; n >= 8; n -= 8, p += 8) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v);
  }
#endif
  for (; n > 0; --n) *p++ = colour;
}

// A line's axes: the major one is stepped once per pixel.
struct Line {
  int sx, sy;  // direction of x and of y, each -1 or 1
  bool x_major;
  long long major, minor;  // |d| along each axis
  long long major_stride, minor_stride;  // pixel index steps
};

Line line_of(const Surface& s, int x1, int y1, int x2, int y2) {
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const long long adx = dx < 0 ? -dx : dx;
  const long long ady = dy < 0 ? -dy : dy;
  Line l;
  l.sx = dx < 0 ? -1 : 1;
  l.sy = dy < 0 ? -1 : 1;
  l.x_major = adx >= ady;
  l.major = l.x_major ? adx : ady;
  l.minor = l.x_major ? ady : adx;
  const long long w = s.width;
  l.major_stride = l.x_major ? l.sx : l.sy * w;
  l.minor_stride = l.x_major ? l.sy * w : l.sx;
  return l;
}

// A line with an end outside the surface: only the steps inside are walked,
// from the exact Bresenham state of the first of them.
[[gnu::noinline]] void draw_clipped_line(Surface& s, int x1, int y1, int x2, int y2,
                                         std::uint32_t colour) {
  const Line l = line_of(s, x1, y1, x2, y2);
  const long long major = l.major, minor = l.minor;
  const int sx = l.sx, sy = l.sy;
  const bool x_major = l.x_major;
  if (major == 0 || s.width <= 0 || s.height <= 0) return;
  const long long two_major = 2 * major, two_minor = 2 * minor;

  // Minor offset of step i: q(i) = floor((2 i minor + major) / (2 major)).
  long long lo = 0, hi = major - 1;
  const long long maj0 = x_major ? x1 : y1, min0 = x_major ? y1 : x1;
  const int maj_step = x_major ? sx : sy, min_step = x_major ? sy : sx;
  const long long maj_limit = x_major ? s.width : s.height;
  const long long min_limit = x_major ? s.height : s.width;
  clip_steps(maj0, maj_step, maj_limit, lo, hi);
  if (lo > hi) return;

  // The minor offsets q that stay inside the surface: [q_lo, q_hi].
  long long q_lo = 0, q_hi = minor;
  clip_steps(min0, min_step, min_limit, q_lo, q_hi);
  if (q_lo > q_hi) return;
  // With no minor offset clipped away every step stays: q runs in [0, minor].
  if (minor > 0 && (q_lo > 0 || q_hi < minor)) {
    // q(i) >= q_lo  <=>  2 i minor >= 2 major q_lo - major
    // q(i) <= q_hi  <=>  2 i minor <  2 major (q_hi + 1) - major
    const Wide wide_minor = Wide(two_minor), wide_major = Wide(two_major);
    const Wide first = ceil_div(wide_major * q_lo - major, wide_minor);
    const Wide last = ceil_div(wide_major * (q_hi + 1) - major, wide_minor) - 1;
    if (first > lo) lo = static_cast<long long>(std::min<Wide>(first, Wide(hi) + 1));
    if (last < hi) hi = static_cast<long long>(std::max<Wide>(last, Wide(lo) - 1));
    if (lo > hi) return;
  }

  // Exact Bresenham state at step lo, then the usual incremental walk.
  long long q = 0, rem = major;  // at step 0
  if (lo > 0) {
    const Wide num = Wide(two_minor) * lo + major;
    q = static_cast<long long>(floor_div(num, two_major));
    rem = static_cast<long long>(num - Wide(q) * two_major);
  }
  const long long x = x_major ? x1 + sx * lo : x1 + sx * q;
  const long long y = x_major ? y1 + sy * q : y1 + sy * lo;
  walk(s.pixels.data() + y * s.width + x, hi - lo, l.major_stride, l.minor_stride, rem, two_minor,
       two_major, colour);
}

}  // namespace

void draw_line(Surface& s, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  // Every pixel lies between the two ends: with both inside nothing is clipped.
  if (!(inside(x1, s.width) && inside(x2, s.width) && inside(y1, s.height) &&
        inside(y2, s.height))) {
    draw_clipped_line(s, x1, y1, x2, y2, colour);
    return;
  }
  const Line l = line_of(s, x1, y1, x2, y2);
  if (l.major == 0) return;
  walk(s.pixels.data() + static_cast<long long>(y1) * s.width + x1, l.major - 1, l.major_stride,
       l.minor_stride, l.major, 2 * l.minor, 2 * l.major, colour);
}

void fill_rect(Surface& s, long long x1, long long y1, long long x2, long long y2,
               std::uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0LL);
  y1 = std::max(y1, 0LL);
  x2 = std::min(x2, static_cast<long long>(s.width));
  y2 = std::min(y2, static_cast<long long>(s.height));
  if (x1 >= x2 || y1 >= y2) return;
  for (long long y = y1; y < y2; ++y) {
    fill_run(s.pixels.data() + y * s.width + x1, x2 - x1, colour);
  }
}

void outline_rect(Surface& s, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  long long l = std::min(x1, x2), r = std::max(x1, x2);
  long long t = std::min(y1, y2), b = std::max(y1, y2);
  if (l == r || t == b) return;
  fill_rect(s, l, t, r, t + 1, colour);
  fill_rect(s, l, b - 1, r, b, colour);
  fill_rect(s, l, t, l + 1, b, colour);
  fill_rect(s, r - 1, t, r, b, colour);
}

}  // namespace kit
