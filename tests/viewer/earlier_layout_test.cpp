// The earlier layout: 1104 pixels wide, one curve at 99 pixels per decade,
// vertical tick lines and a level grid, no history and no legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "trace_compare.h"
#include "viewer_fixture.h"

namespace {

using Trace = std::vector<std::string>;
using test_support::same_trace;

void add_area_grid(Trace& t, int top, int bottom) {
  for (int xk : TICKS_44100) t.push_back(line(80 + xk, top + 1, 80 + xk, bottom - 1, GREY91));
  for (int k = 1; k <= 3; ++k) t.push_back(line(80, top + 93 * k, 1104, top + 93 * k, GREY128));
}

TEST(EarlierLayout, MonoStaticPictureAndFinalFrameFollowTheDrawingOrder) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, {});
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);
  Trace want = {"SelectDrawTarget(-2)",         "ClearTarget(null)",
                line(80, 41, 1104, 41, GREY128), line(0, 82, 1104, 82, WHITE),
                line(0, 443, 1104, 443, WHITE),  line(79, 0, 79, 483, WHITE),
                line(520, 0, 520, 82, GREY128),  line(961, 0, 961, 82, GREY128)};
  for (std::size_t k = 1; k <= TICKS_44100.size(); ++k) {
    const int xk = TICKS_44100[k - 1];
    want.push_back(line(80 + xk, 83, 80 + xk, 442, GREY91));
    want.push_back(text(65 + xk, 451, tick_label(2 * static_cast<int>(k))));
  }
  want.push_back(text(1044, 466, "[Hz]"));
  const char* levels[3] = {"-20", "-40", "-60"};
  for (int k = 1; k <= 3; ++k) {
    want.push_back(line(80, 82 + 93 * k, 1104, 82 + 93 * k, GREY128));
    want.push_back(text(45, 75 + 93 * k, levels[k - 1]));
  }
  want.push_back(text(40, 418, "[dB]"));
  want.push_back(text(994, 62, "10msec/div"));
  want.push_back("PresentFrame()");
  want.push_back(rect(80, 83, 1104, 443));
  add_area_grid(want, 82, 443);
  want.push_back("PresentFrame()");
  want.push_back("WaitWithMessages(3000)");
  Trace got(std::find(r.trace.begin(), r.trace.end(), "SelectDrawTarget(-2)"), r.trace.end());
  EXPECT_TRUE(same_trace(got, want));
  EXPECT_EQ(count_exact(r.trace, "ConfigureScreen(1104,483,32,60)"), 1u);

  ASSERT_EQ(r.width, 1104);
  ASSERT_EQ(r.height, 483);
  EXPECT_EQ(r.pixel(172, 200), GREY91);   // tick line 2k
  EXPECT_EQ(r.pixel(172, 175), GREY128);  // level line over the tick line
  EXPECT_EQ(r.pixel(1103, 361), GREY128);
  EXPECT_EQ(r.pixel(172, 442), BLACK);    // the tick line leaves out its end pixel
  EXPECT_EQ(r.pixel(79, 482), WHITE);
  EXPECT_EQ(r.pixel(1103, 82), WHITE);
}

// One second of stereo: 1003 columns, 42 blocks, "100msec/div" every 100.
TEST(EarlierLayout, StereoStaticPictureFollowsTheDrawingOrder) {
  ScratchDir dir;
  write_wav("1.wav", 2, 44100, std::vector<std::int16_t>(2 * 44100, 0));
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);
  Trace want = {"SelectDrawTarget(-2)",          "ClearTarget(null)",
                line(80, 41, 1104, 41, GREY128),  line(80, 123, 1104, 123, GREY128),
                line(80, 82, 1104, 82, WHITE),    line(0, 164, 1104, 164, WHITE),
                line(80, 566, 1104, 566, WHITE),  line(80, 526, 1104, 526, WHITE),
                line(80, 927, 1104, 927, WHITE),  line(79, 0, 79, 967, WHITE)};
  for (int x = 179; x <= 1079; x += 100) want.push_back(line(x, 0, x, 164, GREY128));
  want.insert(want.end(), {text(15, 33, "L"), text(15, 115, "R"), text(15, 344, "L"), text(15, 746, "R")});
  for (std::size_t k = 1; k <= TICKS_44100.size(); ++k) {
    const int xk = TICKS_44100[k - 1];
    want.push_back(line(80 + xk, 165, 80 + xk, 525, GREY91));
    want.push_back(text(65 + xk, 534, tick_label(2 * static_cast<int>(k))));
    want.push_back(line(80 + xk, 567, 80 + xk, 926, GREY91));
    want.push_back(text(65 + xk, 935, tick_label(2 * static_cast<int>(k))));
  }
  want.insert(want.end(), {text(1044, 549, "[Hz]"), text(1044, 950, "[Hz]")});
  const char* levels[3] = {"-20", "-40", "-60"};
  for (int k = 1; k <= 3; ++k) {
    want.push_back(line(80, 164 + 93 * k, 1104, 164 + 93 * k, GREY128));
    want.push_back(text(45, 157 + 93 * k, levels[k - 1]));
    want.push_back(line(80, 566 + 93 * k, 1104, 566 + 93 * k, GREY128));
    want.push_back(text(45, 559 + 93 * k, levels[k - 1]));
  }
  want.insert(want.end(), {text(40, 501, "[dB]"), text(40, 902, "[dB]"), text(994, 144, "100msec/div"),
                           "PresentFrame()"});
  EXPECT_TRUE(same_trace(static_picture(r.trace), want));
  EXPECT_EQ(r.presents, 1003 + 2);
  EXPECT_EQ(lines_of_colour(r.trace, YELLOW).size(), 2u * 1002);
  EXPECT_EQ(count_exact(r.trace, rect(80, 165, 1104, 526)), 42u + 1);
  EXPECT_EQ(count_exact(r.trace, rect(80, 567, 1104, 927)), 42u + 1);
  EXPECT_EQ(count_prefix(r.trace, "DrawTextFormatted(1224"), 0u);  // no legend
}

TEST(EarlierLayout, ColumnsStrokesAndBlocksFollowTheFrameCount) {
  const LoopCase cases[] = {
      {0, 0, 0, 0}, {1024, 1024, 1023, 0}, {1025, 513, 512, 0}, {2049, 683, 682, 0}, {2050, 684, 683, 1},
  };
  for (const LoopCase& c : cases) check_column_loop(c, 80, rect(80, 83, 1104, 443));
}

TEST(EarlierLayout, TwelfthTickAt48000HzFallsOnTheRightEdge) {
  ScratchDir dir;
  write_wav("1.wav", 1, 48000, {});
  RunResult r = run_viewer();
  const Trace pic = static_picture(r.trace);
  EXPECT_EQ(count_exact(pic, line(1104, 83, 1104, 442, GREY91)), 1u);
  EXPECT_EQ(count_exact(pic, text(1089, 451, "24k")), 1u);
  // Zero line, two borders, axis, grid lines at 559 and 1039; then the
  // twelve tick lines and three level lines.
  EXPECT_EQ(count_prefix(pic, "DrawLineSegment("), 6u + 12 + 3);
}

TEST(EarlierLayout, WindowOfSilenceDrawsTheBaselineUnderTheGrid) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, std::vector<std::int16_t>(2050, 0));
  RunResult r = run_viewer();
  const std::vector<std::size_t> clears = find_all(r.trace, rect(80, 83, 1104, 443));
  ASSERT_EQ(clears.size(), 2u);
  Trace want = {rect(80, 83, 1104, 443)};
  for (int k = 1; k <= 1024; ++k) want.push_back(line(79 + k, 442, 80 + k, 442, WHITE));
  add_area_grid(want, 82, 443);
  Trace got(r.trace.begin() + clears[0], r.trace.begin() + clears[0] + want.size());
  EXPECT_TRUE(same_trace(got, want));
  // The block ran while column 682 was read, before that column's stroke.
  EXPECT_EQ(r.trace[clears[0] + want.size()], "DrawLineSegment(762,41,763,41,0xffffff00,1)");
}

// A full-scale sine on bin 100 rises to height 387: the two segments that
// end at its peak would reach above the top border and are left out whole.
// Amplitude 17300 peaks at 4325 (height 359.96, so 360): the peak lies on the
// top border itself, y = 82, which is left out too.
TEST(EarlierLayout, TallCurveLeavesOutThePeakSegments) {
  for (const double amplitude : {32767.0, 17300.0}) {
    SCOPED_TRACE(amplitude);
    ScratchDir dir;
    write_wav("1.wav", 1, 44100, bin_sine(2050, 100, amplitude));
    RunResult r = run_viewer();
    std::vector<int> x1s;
    int highest = 1000;
    for (const Segment& s : lines_of_colour(r.trace, WHITE)) {
      if (s.x2 - s.x1 != 1) continue;
      x1s.push_back(s.x1);
      EXPECT_GT(s.y1, 82);
      EXPECT_GT(s.y2, 82);
      highest = std::min({highest, s.y1, s.y2});
    }
    EXPECT_EQ(x1s.size(), 1022u);
    EXPECT_EQ(std::count(x1s.begin(), x1s.end(), 178), 1);
    EXPECT_EQ(std::count(x1s.begin(), x1s.end(), 179), 0);
    EXPECT_EQ(std::count(x1s.begin(), x1s.end(), 180), 0);
    EXPECT_EQ(std::count(x1s.begin(), x1s.end(), 181), 1);
    // The final frame takes the curve away.
    EXPECT_EQ(r.pixel(181, 300), BLACK);
    EXPECT_EQ(r.pixel(500, 442), BLACK);
    if (amplitude < 20000) {
      EXPECT_GT(highest, 100);  // the peak's neighbours lie well below
    }
  }
}

}  // namespace
