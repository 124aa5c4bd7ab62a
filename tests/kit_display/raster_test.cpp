// Lines and rectangles: the exact pixel rules, in every octant and at every
// edge of the surface.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "raster.h"

namespace {

using Pixels = std::set<std::pair<long long, long long>>;
constexpr std::uint32_t INK = 0xFF123456u;

kit::Surface blank(int w, int h) {
  kit::Surface s;
  EXPECT_TRUE(kit::surface_create(s, w, h));
  return s;
}

Pixels inked(const kit::Surface& s) {
  Pixels p;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.pixels[y * s.width + x] == INK) p.insert({x, y});
  return p;
}

// The line's pixels inside w x h: step i along the major axis, minor offset
// i * minor / major rounded to nearest, halves away from the start. Only the
// steps whose major coordinate lies inside are visited, so that a line
// between the int extremes costs no more than a short one.
Pixels reference_line(long long x1, long long y1, long long x2, long long y2, long long w = 1 << 20,
                      long long h = 1 << 20) {
  Pixels p;
  const long long dx = x2 - x1, dy = y2 - y1;
  const long long n = std::max(std::llabs(dx), std::llabs(dy));
  if (n == 0) return p;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const long long start = x_major ? x1 : y1;
  const long long step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const long long size = x_major ? w : h;
  // Steps i with 0 <= start + step * i < size.
  long long first = step > 0 ? -start : start - (size - 1);
  long long last = step > 0 ? size - 1 - start : start;
  first = std::max(first, 0LL);
  last = std::min(last, n - 1);
  for (long long i = first; i <= last; ++i) {
    auto along = [&](long long d) {
      // round(i * |d| / n), halves up, in exact integers.
      const __int128 q = (2 * static_cast<__int128>(i) * std::llabs(d) + n) / (2 * static_cast<__int128>(n));
      return d < 0 ? -static_cast<long long>(q) : static_cast<long long>(q);
    };
    const long long x = x1 + along(dx), y = y1 + along(dy);
    if (x >= 0 && x < w && y >= 0 && y < h) p.insert({x, y});
  }
  return p;
}

Pixels inside(const Pixels& all, int w, int h) {
  Pixels p;
  for (auto [x, y] : all)
    if (x >= 0 && x < w && y >= 0 && y < h) p.insert({x, y});
  return p;
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

// All octants and the axis directions from the middle of a 64x48 surface.
const LineCase OCTANTS[] = {
    {"east", 30, 20, 50, 20},       {"west", 30, 20, 5, 20},
    {"south", 30, 20, 30, 45},      {"north", 30, 20, 30, 2},
    {"ene", 30, 20, 50, 27},        {"nne", 30, 20, 37, 1},
    {"nnw", 30, 20, 24, 3},         {"wnw", 30, 20, 3, 11},
    {"wsw", 30, 20, 1, 33},         {"ssw", 30, 20, 21, 47},
    {"sse", 30, 20, 39, 46},        {"ese", 30, 20, 60, 31},
    {"diagonal se", 30, 20, 45, 35}, {"diagonal nw", 30, 20, 15, 5},
    {"half step", 0, 0, 4, 2},      {"one pixel", 7, 7, 8, 8},
};

TEST(Lines, EveryOctantDrawsStartLeavesEndAndMatchesTheReference) {
  for (const LineCase& c : OCTANTS) {
    SCOPED_TRACE(c.name);
    kit::Surface s = blank(64, 48);
    kit::draw_line(s, c.x1, c.y1, c.x2, c.y2, INK);
    const Pixels got = inked(s);
    EXPECT_EQ(got, reference_line(c.x1, c.y1, c.x2, c.y2));
    EXPECT_TRUE(got.count({c.x1, c.y1}));
    EXPECT_FALSE(got.count({c.x2, c.y2}));
    EXPECT_EQ(got.size(),
              static_cast<size_t>(std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1))));
  }
}

// Lines that step across once (or never): every direction, odd and even
// lengths, the step at the middle.
TEST(Lines, AtMostOneStepAcrossInEveryDirection) {
  for (int major = 1; major <= 9; ++major) {
    for (int across = 0; across <= 1; ++across) {
      for (const auto& [ux, uy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        for (const int side : {1, -1}) {
          // Along (ux, uy), `across` pixels to one side of it.
          const int x2 = 30 + ux * major + uy * across * side;
          const int y2 = 20 + uy * major + ux * across * side;
          SCOPED_TRACE(testing::Message() << "to " << x2 << "," << y2);
          kit::Surface s = blank(64, 48);
          kit::draw_line(s, 30, 20, x2, y2, INK);
          ASSERT_EQ(inked(s), reference_line(30, 20, x2, y2));
        }
      }
    }
  }
}

TEST(Lines, KnownPixelsOfAShallowLine) {
  kit::Surface s = blank(8, 4);
  kit::draw_line(s, 0, 0, 4, 2, INK);
  EXPECT_EQ(inked(s), (Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
}

TEST(Lines, ZeroLengthDrawsNothing) {
  kit::Surface s = blank(8, 8);
  kit::draw_line(s, 3, 3, 3, 3, INK);
  EXPECT_TRUE(inked(s).empty());
}

// Clipping must not move any pixel: what lies inside is what the whole line
// would have put there.
const LineCase CLIPPED[] = {
    {"to x = width ends on the last column", 40, 41, 64, 41},
    {"from left of the surface", -20, 10, 30, 10},
    {"to y = height covers every row", 39, 0, 39, 48},
    {"from above", 5, -30, 5, 20},
    {"diagonal past the right edge", 90, 1, 20, 40},
    {"diagonal past the top and right", 70, -9, 10, 47},
    {"shallow across the whole surface", -100, 3, 200, 40},
    {"steep across the whole surface", 3, -100, 50, 200},
    {"entirely outside", 70, 0, 100, 40},
    {"leaving the bottom", 10, 40, 30, 80},
    {"from far away", -1000000, -999990, 1000000, 1000030},
    {"int extremes", -2147483647 - 1, 5, 2147483647, 30},
};

TEST(Lines, ClippingKeepsThePixelsInside) {
  for (const LineCase& c : CLIPPED) {
    SCOPED_TRACE(c.name);
    kit::Surface s = blank(64, 48);
    kit::draw_line(s, c.x1, c.y1, c.x2, c.y2, INK);
    EXPECT_EQ(inked(s), reference_line(c.x1, c.y1, c.x2, c.y2, 64, 48));
  }
}

// A line whose ends lie far out (up to the int extremes) cannot be moved
// into the margin; it is drawn at the same place on a surface that reaches
// further right and down, which still crops two of its edges.
TEST(Lines, ClippedLineEqualsACropOfTheUnclippedOne) {
  constexpr int M = 100;  // margin of the big surface
  for (const LineCase& c : CLIPPED) {
    auto far = [](int v, int limit) { return std::llabs(static_cast<long long>(v)) > limit; };
    const bool movable = !(far(c.x1, M) || far(c.x2, M + 64) || far(c.y1, M) || far(c.y2, M + 48));
    const int shift = movable ? M : 0;
    SCOPED_TRACE(c.name);
    kit::Surface small = blank(64, 48), big = blank(64 + 2 * M, 48 + 2 * M);
    kit::draw_line(small, c.x1, c.y1, c.x2, c.y2, INK);
    kit::draw_line(big, c.x1 + shift, c.y1 + shift, c.x2 + shift, c.y2 + shift, INK);
    Pixels cropped;
    for (auto [x, y] : inked(big))
      if (x >= shift && x < shift + 64 && y >= shift && y < shift + 48)
        cropped.insert({x - shift, y - shift});
    EXPECT_EQ(inked(small), cropped);
  }
}

struct RectCase {
  const char* name;
  int x1, y1, x2, y2;
  int left, top, right, bottom;  // covered: left..right-1 by top..bottom-1 (clipped)
};

const RectCase RECTS[] = {
    {"inside", 2, 3, 10, 7, 2, 3, 10, 7},
    {"reversed corners", 10, 7, 2, 3, 2, 3, 10, 7},
    {"clear box to x = width", 4, 5, 32, 20, 4, 5, 32, 20},
    {"past every edge", -5, -5, 100, 100, 0, 0, 32, 20},
    {"one pixel", 6, 6, 7, 7, 6, 6, 7, 7},
    {"empty width", 6, 6, 6, 10, 0, 0, 0, 0},
    {"outside", 40, 2, 50, 8, 0, 0, 0, 0},
};

TEST(Rectangles, FilledCoversNeitherRightColumnNorBottomRow) {
  for (const RectCase& c : RECTS) {
    SCOPED_TRACE(c.name);
    kit::Surface s = blank(32, 20);
    kit::fill_rect(s, c.x1, c.y1, c.x2, c.y2, INK);
    Pixels want;
    for (int y = c.top; y < c.bottom; ++y)
      for (int x = c.left; x < c.right; ++x) want.insert({x, y});
    EXPECT_EQ(inked(s), want);
  }
}

// Rows are filled in wide stores once aligned: every start (an odd width puts
// rows at every alignment) and every width up to a few stores.
TEST(Rectangles, FilledRowsOfEveryStartAndWidth) {
  for (int left = 0; left < 20; ++left) {
    for (int width = 0; width <= 17; ++width) {
      SCOPED_TRACE(testing::Message() << "left " << left << ", width " << width);
      kit::Surface s = blank(37, 6);
      kit::fill_rect(s, left, 1, left + width, 5, INK);
      Pixels want;
      for (int y = 1; y < 5; ++y)
        for (int x = left; x < left + width; ++x) want.insert({x, y});
      ASSERT_EQ(inked(s), want);
    }
  }
}

TEST(Rectangles, OutlineIsTheEdgeOfTheFilledArea) {
  for (const RectCase& c : RECTS) {
    SCOPED_TRACE(c.name);
    kit::Surface s = blank(32, 20);
    kit::outline_rect(s, c.x1, c.y1, c.x2, c.y2, INK);
    const int l = std::min(c.x1, c.x2), r = std::max(c.x1, c.x2);
    const int t = std::min(c.y1, c.y2), b = std::max(c.y1, c.y2);
    Pixels want;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (x == l || x == r - 1 || y == t || y == b - 1) want.insert({x, y});
    EXPECT_EQ(inked(s), inside(want, 32, 20));
  }
}

}  // namespace
