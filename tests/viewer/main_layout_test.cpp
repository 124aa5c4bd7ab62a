// The main layout: static pictures, waterfall blocks and the final frame,
// checked against the drawing orders through the kit's trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "trace_compare.h"
#include "viewer_fixture.h"

namespace {

using Trace = std::vector<std::string>;
using test_support::same_trace;

// Curve greys of generations 1 to 5.
constexpr int GENERATION_GREY[5] = {181, 128, 91, 64, 45};

void add_floor_grid(Trace& t, int top, int bottom) {
  t.push_back(line(400, top + 1, 40, bottom - 1, GREY91));
  for (int xk : TICKS_44100) t.push_back(line(xk + 400, top + 1, xk + 40, bottom - 1, GREY91));
}

void add_legend(Trace& t, int bottom) {
  t.push_back(text(1224, bottom - 40, "FFT interval:"));
  t.push_back(text(1224, bottom - 20, "1024samples"));
}

TEST(MainLayout, MonoStaticPictureAndFinalFrameFollowTheDrawingOrder) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, {});  // 0 frames: "10msec/div", div_px 441
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);

  Trace want = {"SelectDrawTarget(-2)", "ClearTarget(null)",
                line(40, 41, 1364, 41, GREY128), line(0, 82, 1364, 82, WHITE),
                line(0, 443, 1364, 443, WHITE), line(39, 0, 39, 483, WHITE),
                line(480, 0, 480, 82, GREY128), line(921, 0, 921, 82, GREY128),
                line(1362, 0, 1362, 82, GREY128), line(400, 83, 40, 442, GREY91)};
  for (std::size_t k = 1; k <= TICKS_44100.size(); ++k) {
    const int xk = TICKS_44100[k - 1];
    want.push_back(line(xk + 400, 83, xk + 40, 442, GREY91));
    want.push_back(text(xk + 25, 451, tick_label(2 * static_cast<int>(k))));
  }
  want.push_back(text(1084, 466, "[Hz]"));
  want.push_back(text(1254, 62, "10msec/div"));
  add_legend(want, 443);
  want.push_back("PresentFrame()");
  // The final frame follows at once: no column.
  want.push_back(rect(40, 83, 1364, 443));
  add_floor_grid(want, 82, 443);
  const int greys[5] = {181, 128, 90, 64, 45};
  for (int k = 1; k <= 5; ++k) {
    want.push_back(line(40 + 60 * k, 442 - 60 * k, 1064 + 60 * k, 442 - 60 * k, grey_of(greys[k - 1])));
  }
  add_legend(want, 443);
  want.push_back("PresentFrame()");
  want.push_back("WaitWithMessages(3000)");  // the last picture stays three seconds

  Trace got(std::find(r.trace.begin(), r.trace.end(), "SelectDrawTarget(-2)"), r.trace.end());
  EXPECT_TRUE(same_trace(got, want));

  // The final frame's pixels: floor lines on top of the grid, borders, axis.
  ASSERT_EQ(r.width, 1364);
  ASSERT_EQ(r.height, 483);
  EXPECT_EQ(r.pixel(100, 382), grey_of(181));
  EXPECT_EQ(r.pixel(1123, 382), grey_of(181));
  EXPECT_EQ(r.pixel(220, 262), grey_of(90));
  EXPECT_EQ(r.pixel(1363, 142), grey_of(45));
  EXPECT_EQ(r.pixel(39, 482), WHITE);
  EXPECT_EQ(r.pixel(1363, 443), WHITE);
  EXPECT_EQ(r.pixel(1363, 41), GREY128);
}

TEST(MainLayout, StereoStaticPictureFollowsTheDrawingOrder) {
  ScratchDir dir;
  write_wav("1.wav", 2, 44100, std::vector<std::int16_t>(2 * 4410, 0));  // hop 4, div_px 110
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);

  Trace want = {"SelectDrawTarget(-2)", "ClearTarget(null)",
                line(40, 41, 1364, 41, GREY128), line(40, 123, 1364, 123, GREY128),
                line(40, 82, 1364, 82, WHITE), line(0, 164, 1364, 164, WHITE),
                line(40, 566, 1364, 566, WHITE), line(40, 526, 1364, 526, WHITE),
                line(40, 927, 1364, 927, WHITE), line(39, 0, 39, 967, WHITE)};
  for (int x = 149; x < 1364; x += 110) want.push_back(line(x, 0, x, 164, GREY128));
  want.insert(want.end(), {text(15, 33, "L"), text(15, 115, "R"), text(15, 344, "L"),
                           text(15, 746, "R"), line(400, 165, 40, 525, GREY91),
                           line(400, 567, 40, 926, GREY91)});
  for (std::size_t k = 1; k <= TICKS_44100.size(); ++k) {
    const int xk = TICKS_44100[k - 1];
    want.push_back(line(xk + 400, 165, xk + 40, 525, GREY91));
    want.push_back(text(xk + 25, 534, tick_label(2 * static_cast<int>(k))));
    want.push_back(line(xk + 400, 567, xk + 40, 926, GREY91));
    want.push_back(text(xk + 25, 935, tick_label(2 * static_cast<int>(k))));
  }
  want.insert(want.end(), {text(1084, 549, "[Hz]"), text(1084, 950, "[Hz]"),
                           text(1254, 144, "10msec/div")});
  add_legend(want, 927);
  want.push_back("PresentFrame()");
  EXPECT_TRUE(same_trace(static_picture(r.trace), want));
  // The last grid line lies 5 pixels inside the right edge, drawn once.
  EXPECT_EQ(count_exact(r.trace, line(1359, 0, 1359, 164, GREY128)), 1u);
  EXPECT_EQ(count_exact(r.trace, line(1469, 0, 1469, 164, GREY128)), 0u);
  // The screen took the stereo size before the picture.
  EXPECT_EQ(count_exact(r.trace, "ConfigureScreen(1364,967,32,60)"), 1u);

  // Stereo final frame: left area, then right, legend once.
  const std::vector<std::size_t> clears = find_all(r.trace, rect(40, 165, 1364, 526));
  ASSERT_EQ(clears.size(), 4u);  // three blocks (4408 frames read) and the final frame
  Trace fin(r.trace.begin() + clears.back(), r.trace.end());
  Trace want_fin = {rect(40, 165, 1364, 526)};
  const int greys[5] = {181, 128, 90, 64, 45};
  for (int ch = 0; ch < 2; ++ch) {
    const int top = ch == 0 ? 164 : 566;
    const int bottom = ch == 0 ? 526 : 927;
    if (ch == 1) want_fin.push_back(rect(40, 567, 1364, 927));
    add_floor_grid(want_fin, top, bottom);
    for (int k = 1; k <= 5; ++k) {
      want_fin.push_back(line(40 + 60 * k, bottom - 1 - 60 * k, 1064 + 60 * k, bottom - 1 - 60 * k,
                              grey_of(greys[k - 1])));
    }
  }
  add_legend(want_fin, 927);
  want_fin.push_back("PresentFrame()");
  want_fin.push_back("WaitWithMessages(3000)");
  EXPECT_TRUE(same_trace(fin, want_fin));
}

// The block's exact sequence for a window of silence, the first block: the
// five flat history lines behind the flat current curve, then the floor grid
// and the legend.
TEST(MainLayout, FirstBlockOfSilenceDrawsFlatHistoryAndBaseline) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, std::vector<std::int16_t>(2049, 0));
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);
  const std::vector<std::size_t> clears = find_all(r.trace, rect(40, 83, 1364, 443));
  ASSERT_EQ(clears.size(), 2u);  // one block, then the final frame
  const int greys[6] = {255, 181, 128, 91, 64, 45};
  Trace want = {rect(40, 83, 1364, 443)};
  for (int k = 1; k <= 1024; ++k) {
    for (int g = 5; g >= 0; --g) {
      want.push_back(line(k + 39 + 60 * g, 442 - 60 * g, k + 40 + 60 * g, 442 - 60 * g, grey_of(greys[g])));
    }
  }
  add_floor_grid(want, 82, 443);
  add_legend(want, 443);
  Trace got(r.trace.begin() + clears[0], r.trace.begin() + clears[0] + want.size());
  EXPECT_TRUE(same_trace(got, want));
}

// A full-scale sine on bin 100: magnitude about 8188, height 125 at x = 140.
TEST(MainLayout, FullScaleSineOnABinPeaksAtHeight125) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, bin_sine(2049, 100, 32767));
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);
  int top = 1000, top_x = -1;
  for (const Segment& s : lines_of_colour(r.trace, WHITE)) {
    if (s.x2 - s.x1 == 1 && s.y2 < top) {
      top = s.y2;
      top_x = s.x2;
    }
  }
  EXPECT_EQ(top, 442 - 125);
  EXPECT_EQ(top_x, 140);
}

// hop 2048: the second column holds two blocks, each drawn in full, and the
// history has moved two generations by the column's present.
TEST(MainLayout, TwoBlocksInOneColumnShiftTheHistoryTwice) {
  ScratchDir dir;
  const int frames = 2048 * 1324;
  std::vector<std::int16_t> v(frames, 0);
  const std::vector<std::int16_t> low = bin_sine(1024, 50, 20000);
  const std::vector<std::int16_t> high = bin_sine(1024, 300, 20000);
  std::copy(low.begin(), low.end(), v.begin() + 2048);
  std::copy(high.begin(), high.end(), v.begin() + 3072);
  write_wav("1.wav", 1, 44100, v);
  // Every block drawn, as in the straightforward order, so that both can be read.
  RunOptions options;
  options.keys = {{KIT_KEY_ESCAPE, 3, 1000}};  // ends after column 1
  options.bounded_column_work = false;
  RunResult r = run_viewer(options);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.presents, 4);  // static picture, two columns, final frame

  const std::vector<std::size_t> clears = find_all(r.trace, rect(40, 83, 1364, 443));
  ASSERT_EQ(clears.size(), 4u);  // blocks 0, 1, 2 and the final frame
  const std::vector<std::size_t> presents = find_all(r.trace, "PresentFrame()");
  ASSERT_EQ(presents.size(), 4u);
  EXPECT_LT(presents[1], clears[1]);  // blocks 1 and 2 share column 1
  EXPECT_LT(clears[2], presents[2]);

  // Heights of each curve by bin, from the trace of one block.
  auto curve = [&](std::size_t from, std::size_t to, std::uint32_t colour, int shift) {
    std::vector<int> y(1025, -1);
    for (std::size_t i = from; i < to; ++i) {
      Segment s;
      if (parse_line(r.trace[i], s) && s.colour == colour && s.x2 - s.x1 == 1) {
        y[s.x2 - 40 - shift] = s.y2 + shift;
      }
    }
    return y;
  };
  const std::vector<int> current0 = curve(clears[0], clears[1], WHITE, 0);
  const std::vector<int> current1 = curve(clears[1], clears[2], WHITE, 0);
  const std::vector<int> gen1_at2 = curve(clears[2], clears[3], grey_of(181), 60);
  const std::vector<int> gen2_at2 = curve(clears[2], clears[3], grey_of(128), 120);
  EXPECT_NE(current0, current1);  // block 1 holds the low tone
  EXPECT_EQ(gen1_at2, current1);
  EXPECT_EQ(gen2_at2, current0);
}

// Stereo: left area in full, then the right one, the legend once at the end;
// the right channel's tone shows only in the right area.
TEST(MainLayout, StereoBlockDrawsLeftThenRightAndTheLegendOnce) {
  ScratchDir dir;
  const std::vector<std::int16_t> tone = bin_sine(2049, 100, 32767);
  std::vector<std::int16_t> v(2 * 2049, 0);
  for (int i = 0; i < 2049; ++i) v[2 * i + 1] = tone[i];
  write_wav("1.wav", 2, 44100, v);
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);
  const std::vector<std::size_t> left = find_all(r.trace, rect(40, 165, 1364, 526));
  const std::vector<std::size_t> right = find_all(r.trace, rect(40, 567, 1364, 927));
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  ASSERT_LT(left[0], right[0]);
  const std::vector<std::size_t> legends = find_all(r.trace, text(1224, 887, "FFT interval:"));
  ASSERT_EQ(legends.size(), 3u);  // static picture, the block, the final frame
  EXPECT_GT(legends[1], right[0]);
  EXPECT_LT(legends[1], left[1]);
  // Current curve: flat in the left area, peaked at 125 in the right one.
  int left_top = 1000, right_top = 1000;
  for (std::size_t i = left[0]; i < legends[1]; ++i) {
    Segment s;
    if (!parse_line(r.trace[i], s) || s.colour != WHITE || s.x2 - s.x1 != 1) continue;
    (i < right[0] ? left_top : right_top) = std::min(i < right[0] ? left_top : right_top, s.y2);
  }
  EXPECT_EQ(left_top, 525);
  EXPECT_EQ(right_top, 926 - 125);
}

// Heights of the first block's current curve for signals whose magnitudes are
// known: a full-scale constant or Nyquist tone gives 16383.5 in its edge bin
// before the halving (height 134.9) and 8191.75 after it (125.2); a sine of
// amplitude 5630 on bin 100 gives 1407.5 there, 32 log10 = 100.75, which
// rounds to 101; the Hann neighbours get 703.75 (91.1).
TEST(MainLayout, CurveHeightsOfKnownMagnitudes) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> samples;
    std::vector<std::pair<int, int>> heights;  // (bin, height)
  };
  std::vector<std::int16_t> nyquist(2049);
  for (int i = 0; i < 2049; ++i) nyquist[i] = i % 2 ? -32767 : 32767;
  const Case cases[] = {
      {"constant: bin 0 halved", std::vector<std::int16_t>(2049, 32767),
       {{0, 125}, {1, 125}, {2, 14}, {3, 0}}},
      {"Nyquist: bin 1024 halved", nyquist, {{1024, 125}, {1023, 125}, {1022, 14}, {0, 0}}},
      {"heights round to nearest", bin_sine(2049, 100, 5630),
       {{99, 91}, {100, 101}, {101, 91}, {0, 0}, {1024, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_wav("1.wav", 1, 44100, c.samples);
    RunResult r = run_viewer();
    const std::vector<std::size_t> clears = find_all(r.trace, rect(40, 83, 1364, 443));
    ASSERT_EQ(clears.size(), 2u);
    const std::vector<int> h = curve_heights(r.trace, clears[0], clears[1], WHITE, 0, 443);
    for (auto [bin, height] : c.heights) EXPECT_EQ(h[bin], height) << "bin " << bin;
  }
}

// A sine centred on an even bin repeats after 1024 samples, so every block
// sees the same window and draws the same curve, in both channels: nothing of
// one block (window table, shifted samples) may spoil the next.
TEST(MainLayout, SteadyToneDrawsTheSameCurveInEveryBlock) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    ScratchDir dir;
    const std::vector<std::int16_t> tone = bin_sine(6000, 100, 32767);
    std::vector<std::int16_t> v;
    for (std::int16_t x : tone) v.insert(v.end(), channels, x);
    write_wav("1.wav", channels, 44100, v);
    RunResult r = run_viewer();
    ASSERT_EQ(r.exit_code, 0);
    const int tops[2] = {channels == 1 ? 82 : 164, 566};
    const int bottoms[2] = {channels == 1 ? 443 : 526, 927};
    std::vector<std::size_t> all_clears;
    for (int a = 0; a < channels; ++a) {
      const std::vector<std::size_t> at = find_all(r.trace, rect(40, tops[a] + 1, 1364, bottoms[a]));
      ASSERT_EQ(at.size(), 5u);  // four blocks (5995 frames read) and the final frame
      all_clears.insert(all_clears.end(), at.begin(), at.end());
    }
    std::sort(all_clears.begin(), all_clears.end());
    for (int a = 0; a < channels; ++a) {
      // Block b's drawing of area a lies between its clearing box and the next.
      auto heights = [&](int b) {
        const std::size_t i = static_cast<std::size_t>(channels * b + a);
        return curve_heights(r.trace, all_clears[i], all_clears[i + 1], WHITE, 0, bottoms[a]);
      };
      const std::vector<int> first = heights(0);
      EXPECT_EQ(first[100], 125);
      for (int b = 1; b < 4; ++b) EXPECT_EQ(heights(b), first) << "area " << a << ", block " << b;
    }
  }
}

// Fourteen blocks, one per column (hop 12), of noise and a loud tone whose
// loudness steps from segment to segment, so that the heights cross both
// limits: from the sixth block on generation g shows the current curve of the
// block g before, each segment drawn exactly when both its ends have
// h < B - T - 60 g - 1 (generation 5 up to 59, 4 up to 119; one more in the
// left stereo area, which is a pixel taller).
TEST(MainLayout, GenerationsHoldEarlierCurvesAndShowOnlyWhatFitsTheArea) {
  const int frames = 12 * 1324;
  const int blocks = 14;
  auto channel = [&](std::uint32_t seed, double tone_bin) {
    std::vector<std::int16_t> v(frames);
    std::uint32_t noise = seed;
    for (int i = 0; i < frames; ++i) {
      const int segment = i / 1024;
      double x = 0;
      for (int n = 0; n < 4; ++n) {  // sum of four uniforms: roughly normal
        noise = noise * 1664525u + 1013904223u;
        x += (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 5000;
      }
      const double loudness = 22000 + 1000 * ((segment * 5) % 7);
      x += loudness * std::sin(2 * M_PI * tone_bin * i / 2048.0);
      v[i] = static_cast<std::int16_t>(std::lround(std::clamp(x, -32768.0, 32767.0)));
    }
    return v;
  };
  struct Area {
    int top, bottom;
  };
  struct Case {
    const char* name;
    int channels;
    std::vector<Area> areas;
  };
  const Case cases[] = {
      {"mono", 1, {{82, 443}}},
      {"stereo", 2, {{164, 526}, {566, 927}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::vector<std::int16_t> left = channel(7, 100.45), right = channel(99, 140.45);
    std::vector<std::int16_t> v;
    for (int i = 0; i < frames; ++i) {
      v.push_back(left[i]);
      if (c.channels == 2) v.push_back(right[i]);
    }
    write_wav("1.wav", c.channels, 44100, v);
    RunResult r = run_viewer();
    ASSERT_EQ(r.exit_code, 0);
    std::vector<std::size_t> all_clears;
    for (const Area& a : c.areas) {
      const std::vector<std::size_t> at = find_all(r.trace, rect(40, a.top + 1, 1364, a.bottom));
      ASSERT_EQ(at.size(), blocks + 1u);  // and the final frame
      all_clears.insert(all_clears.end(), at.begin(), at.end());
    }
    std::sort(all_clears.begin(), all_clears.end());
    for (std::size_t a = 0; a < c.areas.size(); ++a) {
      SCOPED_TRACE(a);
      const Area area = c.areas[a];
      // Trace entries of block b's drawing of this area.
      auto block = [&](int b) {
        const std::size_t from = all_clears[c.areas.size() * b + a];
        return std::make_pair(from, all_clears[c.areas.size() * b + a + 1]);
      };
      for (int g = 1; g <= 5; ++g) {
        SCOPED_TRACE(g);
        const int limit = area.bottom - area.top - 60 * g - 2;
        const std::uint32_t colour = grey_of(GENERATION_GREY[g - 1]);
        int at_limit = 0, above_limit = 0;
        for (int b = 5; b < blocks; ++b) {
          const auto [from, to] = block(b);
          const auto [then_from, then_to] = block(b - g);
          const std::vector<int> want =
              curve_heights(r.trace, then_from, then_to, WHITE, 0, area.bottom);
          const std::vector<int> got = curve_heights(r.trace, from, to, colour, g, area.bottom);
          const std::vector<bool> drawn = segments_drawn(r.trace, from, to, colour, g);
          for (int k = 1; k < 1025; ++k) {
            ASSERT_GE(want[k], 0);
            const int top = std::max(want[k - 1], want[k]);
            at_limit += top == limit;
            above_limit += top == limit + 1;
            ASSERT_EQ(drawn[k], top <= limit)
                << "block " << b << " bin " << k << " heights " << want[k - 1] << ", " << want[k];
            if (drawn[k]) {
              ASSERT_EQ(got[k - 1], want[k - 1]) << "block " << b << " bin " << k - 1;
              ASSERT_EQ(got[k], want[k]) << "block " << b << " bin " << k;
            }
          }
        }
        if (g >= 4) {  // the data reach both sides of the limit
          EXPECT_GT(at_limit, 0);
          EXPECT_GT(above_limit, 0);
        }
      }
    }
  }
}

}  // namespace
