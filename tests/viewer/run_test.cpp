// The run with the main layout: scales, column loop counts, stroke rules,
// keys and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "malloc_hook.h"
#include "viewer.h"
#include "viewer_fixture.h"

namespace {

struct FrequencyCase {
  int sample_rate;
  float tick_px;
  int tick_step;
  int ticks;
  int first_offset;
  int last_offset;
  int last_label;
};

TEST(Scales, FrequencyTicksFollowTheRoundedStepAndTheUnroundedSpacing) {
  const FrequencyCase cases[] = {
      {8000, 256.0f, 256, 4, 256, 1024, 4},        {11025, 185.759644f, 186, 5, 185, 928, 5},
      {20000, 204.800003f, 205, 4, 204, 819, 8},   {22050, 185.759644f, 186, 5, 185, 928, 10},
      {43900, 93.302963f, 93, 11, 93, 1026, 22},   {44100, 92.879822f, 93, 11, 92, 1021, 22},
      {48000, 85.333336f, 85, 12, 85, 1024, 24},   {96000, 85.333336f, 85, 12, 85, 1024, 48},
      {100000, 163.839996f, 164, 6, 163, 983, 48}, {384000, 85.333336f, 85, 12, 85, 1024, 192},
      {384001, 1025.0f, 1025, 0, 0, 0, 0},
  };
  for (const FrequencyCase& c : cases) {
    SCOPED_TRACE(c.sample_rate);
    const FrequencyScale f = frequency_scale(c.sample_rate);
    EXPECT_FLOAT_EQ(f.tick_px, c.tick_px);
    EXPECT_EQ(f.tick_step, c.tick_step);
    const int n = tick_count(f);
    ASSERT_EQ(n, c.ticks);
    if (n == 0) continue;
    EXPECT_EQ(tick_offset(f, 1), c.first_offset);
    EXPECT_EQ(tick_offset(f, n), c.last_offset);
    EXPECT_EQ(f.tick_khz * n, c.last_label);
  }
  EXPECT_FLOAT_EQ(frequency_scale(44100).px_per_khz, 46.439911f);
  EXPECT_FLOAT_EQ(frequency_scale(48000).px_per_khz, 42.666668f);
}

struct TimeCase {
  int frame_count;
  int hop;
  const char* label;
  int div_px;
};

TEST(Scales, TimeDivisionFromTheLengthOfTheRecording) {
  const TimeCase cases[] = {
      {441, 1, "10msec/div", 441},          {4410, 4, "10msec/div", 110},
      {8820, 7, "100msec/div", 630},        {44100, 34, "100msec/div", 129},
      {88200, 67, "1sec/div", 658},         {881999, 667, "1sec/div", 66},
      {882000, 667, "10sec/div", 661},      {8819999, 6662, "10sec/div", 66},
      {8820000, 6662, "1minute/div", 397},  {600 * 44100, 19985, "1minute/div", 132},
      {0, 1, "10msec/div", 441},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.frame_count);
    const int hop = frames_per_column(c.frame_count);
    EXPECT_EQ(hop, c.hop);
    const TimeScale t = time_scale(c.frame_count, 44100, hop);
    EXPECT_STREQ(t.div_label, c.label);
    EXPECT_EQ(t.div_px, c.div_px);
  }
  // Longer than 79,440 s at one-minute divisions: a zero step.
  const int frames = 2'000'000'000;
  EXPECT_EQ(time_scale(frames, 8000, frames_per_column(frames)).div_px, 0);
}

// The time grid's lines start at x = 39 + div_px: a step of 1325 or more puts
// none on the screen, and a zero step draws none (the loop would never end).
TEST(Scales, TimeGridLinesFollowTheStep) {
  struct Case {
    int sample_rate;
    int frames;  // at most 1324 and under 0.2 s: hop 1, div_px = rate / 100
    std::vector<int> xs;
  };
  std::vector<int> every_column;
  for (int x = 40; x < 1364; ++x) every_column.push_back(x);
  const Case cases[] = {
      {1, 0, {}},                  // the lowest rate
      {50, 5, {}},                 // div_px 0
      {100, 1, every_column},      // 1
      {66200, 100, {701, 1363}},   // 662
      {132400, 100, {1363}},       // 1324: the last column
      {132500, 100, {}},           // 1325
      {200000, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample_rate);
    ScratchDir dir;
    write_wav("1.wav", 1, c.sample_rate, std::vector<std::int16_t>(c.frames, 0));
    RunResult r = run_viewer();
    ASSERT_EQ(r.exit_code, 0);
    std::vector<int> xs;
    for (const Segment& s : lines_of_colour(static_picture(r.trace), GREY128)) {
      if (s.x1 == s.x2 && s.y1 == 0 && s.y2 == 82) xs.push_back(s.x1);
    }
    EXPECT_EQ(xs, c.xs);
  }
  // At 50 Hz no tick either: zero line, two borders, axis and depth axis.
  ScratchDir dir;
  write_wav("1.wav", 1, 50, std::vector<std::int16_t>(5, 0));
  EXPECT_EQ(count_prefix(static_picture(run_viewer().trace), "DrawLineSegment"), 5u);
}

TEST(ColumnLoop, IterationsStrokesAndBlocksFollowTheFrameCount) {
  const LoopCase cases[] = {
      {0, 0, 0, 0},       {1, 1, 0, 0},       {1324, 1324, 1323, 0}, {1325, 663, 662, 0},
      {2048, 1024, 1023, 0}, {2049, 1025, 1024, 1}, {44100, 1298, 1297, 42},
  };
  for (const LoopCase& c : cases) check_column_loop(c, 40, rect(40, 83, 1364, 443));
}

// The last column is skipped even when it holds a full hop: its frames are
// never read, so a full-scale last frame draws nothing.
TEST(ColumnLoop, LastColumnIsNeverRead) {
  ScratchDir dir;
  std::vector<std::int16_t> v(1324, 0);
  v.back() = 32767;
  write_wav("1.wav", 1, 44100, v);
  RunResult r = run_viewer();
  const std::vector<Segment> strokes = lines_of_colour(r.trace, YELLOW);
  ASSERT_EQ(strokes.size(), 1323u);
  for (const Segment& s : strokes) {
    EXPECT_EQ(s.y1, 41);
    EXPECT_EQ(s.y2, 41);
  }
}

struct StrokeCase {
  const char* name;
  std::vector<std::vector<int>> columns;  // four frames per column (hop 4)
  std::vector<std::pair<int, int>> ys;    // (y1, y2) of each column's stroke
};

TEST(ColumnStep, StrokeRules) {
  const StrokeCase cases[] = {
      {"silence", {{0, 0, 0, 0}}, {{41, 41}}},
      {"rising", {{0, 8000, 16000, 24000}}, {{41, 11}}},
      {"maximum in the first frame", {{24000, 8000, 0, 0}}, {{11, 41}}},
      {"equal extremes keep the first index", {{16000, 0, 16000, -16000}}, {{21, 61}}},
      {"previous end beyond the second extreme leaves a gap",
       {{0, 24000, 0, 0}, {-8000, 0, 8000, 0}},
       {{41, 11}, {51, 31}}},
      {"first end stretched to the previous end",
       {{0, 0, -24000, 0}, {8000, 16000, 0, 0}},
       {{41, 71}, {71, 21}}},
      {"silence after a peak starts at the peak", {{0, 24000, 0, 0}, {0, 0, 0, 0}}, {{41, 11}, {11, 41}}},
      {"full scale", {{32767, -32768, 0, 0}}, {{1, 81}}},
      {"a maximum of 0 is reached first, at index 0", {{-8000, -16000, 0, -8000}}, {{41, 61}}},
      {"small values lie on the zero line", {{-799, 799, 0, 0}}, {{41, 41}}},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::int16_t> v(4 * 1324, 0);  // hop 4
    for (std::size_t col = 0; col < c.columns.size(); ++col) {
      for (int j = 0; j < 4; ++j) v[4 * col + j] = static_cast<std::int16_t>(c.columns[col][j]);
    }
    write_wav("1.wav", 1, 44100, v);
    RunResult r = run_viewer();
    const std::vector<Segment> strokes = lines_of_colour(r.trace, YELLOW);
    ASSERT_GE(strokes.size(), c.ys.size());
    for (std::size_t col = 0; col < c.ys.size(); ++col) {
      EXPECT_EQ(strokes[col].x1, 40 + static_cast<int>(col));
      EXPECT_EQ(strokes[col].x2, 41 + static_cast<int>(col));
      EXPECT_EQ(strokes[col].y1, c.ys[col].first) << "column " << col;
      EXPECT_EQ(strokes[col].y2, c.ys[col].second) << "column " << col;
    }
  }
}

TEST(ColumnStep, StereoDrawsLeftThenRightInTheirStrips) {
  ScratchDir dir;
  std::vector<std::int16_t> v(2 * 1324, 0);  // hop 1
  v[0] = 32767;
  v[1] = -32768;
  write_wav("1.wav", 2, 44100, v);
  RunResult r = run_viewer();
  const std::vector<Segment> strokes = lines_of_colour(r.trace, YELLOW);
  ASSERT_EQ(strokes.size(), 2u * 1323);
  EXPECT_EQ(strokes[0].y1, 1);    // left: maximum first, down to the zero line
  EXPECT_EQ(strokes[0].y2, 41);
  EXPECT_EQ(strokes[1].y1, 123);  // right: both indices 0, so from the maximum (0) down
  EXPECT_EQ(strokes[1].y2, 163);
  EXPECT_EQ(strokes[2].y1, 41);  // left again: last end 0, nothing to stretch
  EXPECT_EQ(strokes[3].y1, 123);  // a negative last end does not stretch a maximum-first stroke
}

struct KeyCase {
  const char* name;
  std::vector<Keys> keys;
  long presents;
  std::vector<int> polls;  // keys polled after column 1's present
};

// Column 1's present is the third (after the static picture and column 0),
// and the Space test after it is key poll 2 (column 0 polled Space, Escape).
// A pause polls Enter and Escape from poll 3 on: Enter at 3, 5, 7, 9 ...
TEST(Keys, PauseResumeAndEnd) {
  const long full = 663 + 2;  // 1325 frames: 663 columns
  constexpr int SPACE = KIT_KEY_SPACE, ENTER = KIT_KEY_ENTER, ESCAPE = KIT_KEY_ESCAPE;
  const KeyCase cases[] = {
      {"no key", {}, full, {SPACE, ESCAPE}},
      {"Escape ends the sweep after the column's present", {{ESCAPE, 3, 4}}, 4, {SPACE, ESCAPE}},
      {"Escape during a pause resumes and ends",
       {{SPACE, 3, 4}, {ESCAPE, 3, 4}}, 4, {SPACE, ENTER, ESCAPE, ESCAPE}},
      {"Enter ends a pause and the sweep runs on",
       {{SPACE, 3, 4}, {ENTER, 3, 4}}, full, {SPACE, ENTER, ESCAPE}},
      {"a pause holds until Enter is down",
       {{SPACE, 3, 4}, {ENTER, 9, 10, true}}, full,
       {SPACE, ENTER, ESCAPE, ENTER, ESCAPE, ENTER, ESCAPE, ENTER, ESCAPE}},
      {"a pause holds until Escape is down, which also ends the sweep",
       {{SPACE, 3, 4}, {ESCAPE, 8, 10, true}}, 4,
       {SPACE, ENTER, ESCAPE, ENTER, ESCAPE, ENTER, ESCAPE, ESCAPE}},
      {"Space and Enter held run at the usual pace",
       {{SPACE, 1, 10000}, {ENTER, 1, 10000}}, full, {SPACE, ENTER, ESCAPE}},
      {"Enter outside a pause does nothing", {{ENTER, 1, 10000}}, full, {SPACE, ESCAPE}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_wav("1.wav", 1, 44100, std::vector<std::int16_t>(1325, 0));
    RunOptions o;
    o.keys = c.keys;
    RunResult r = run_viewer(o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.presents, c.presents);
    EXPECT_EQ(polls_after_present(r.trace, 2), c.polls);
    // Every way out of the sweep ends with the three-second wait.
    EXPECT_EQ(count_exact(r.trace, "WaitWithMessages(3000)"), 1u);
  }
}

TEST(ExitCodes, StartupFailureReturnsMinusOneAndDrawsNothing) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, std::vector<std::int16_t>(100, 0));
  RunOptions o;
  o.fail_startup = true;
  RunResult r = run_viewer(o);
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_EQ(r.presents, 0);
  EXPECT_EQ(count_prefix(r.trace, "Draw"), 0u);
}

// Each cause named as it is, on one line; a pipe fails at once instead of
// waiting for a writer.
TEST(ExitCodes, MissingOrUndecodableFileReturnsOneWithOneLine) {
  const struct {
    const char* what;
    void (*make)();
    const char* cause;
  } cases[] = {
      {"missing", [] {}, "not found"},
      {"not decodable",
       [] {
         std::FILE* f = std::fopen("1.wav", "wb");
         std::fputs("this is not a recording", f);
         std::fclose(f);
       },
       "not a recording the kit can decode"},
      {"pipe", [] { ASSERT_EQ(mkfifo("1.wav", 0600), 0); }, "not a regular file: it is a pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.make();
    RunResult r = run_viewer();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.presents, 0);
    EXPECT_EQ(count_prefix(r.trace, "Draw"), 0u);
    EXPECT_NE(r.stderr_text.find("\"1.wav\""), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(c.cause), std::string::npos) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("Log.txt"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1);
    // Refused, the run still shuts the kit down (its last log line).
    EXPECT_TRUE(r.log.ends_with("\nshutdown\n")) << r.log;
  }
}

// 1.wav shortened by another program part-way through the sweep: the run
// goes on to its end, the lost frames read as silence, and it says so once.
TEST(ExitCodes, RecordingShortenedDuringTheRunEndsNormally) {
  ScratchDir dir;
  write_wav("1.wav", 2, 44100, std::vector<std::int16_t>(2 * 44100 * 4, 3000));
  RunOptions o;
  o.on_present = [](long present) {
    if (present == 300) {
      ASSERT_EQ(truncate("1.wav", 0), 0);
    }
  };
  RunResult r = run_viewer(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_GT(r.presents, 1000);
  EXPECT_NE(r.stderr_text.find("\"1.wav\" changed while it was shown"), std::string::npos) << r.stderr_text;
  EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1) << r.stderr_text;
}

// 3 or more channels: the buffer set is allocated in its order and the window
// table filled, nothing is drawn or presented, then the three-second wait.
TEST(ExitCodes, OtherChannelCountsDrawNothingAndSaySo) {
  for (const int channels : {3, 6}) {
    SCOPED_TRACE(channels);
    ScratchDir dir;
    write_wav("1.wav", channels, 44100, std::vector<std::int16_t>(channels * 3000, 1000));
    record_calls(true);
    RunResult r = run_viewer();
    record_calls(false);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.presents, 0);
    const std::vector<std::string> want = {"ChangeWindowMode(1)", "ConfigureScreen(1364,483,32,60)",
                                           "WaitWithMessages(3000)"};
    EXPECT_EQ(r.trace, want);
    EXPECT_NE(r.stderr_text.find(std::to_string(channels) + " channels"), std::string::npos)
        << r.stderr_text;
    EXPECT_TRUE(r.log.ends_with("\nshutdown\n")) << r.log;

    // The nineteen buffers, in their order among the other allocations.
    std::vector<std::size_t> buffers = {32768, 32768, 264, 16384, 8200, 8200};
    buffers.insert(buffers.end(), 10, 4100);
    buffers.insert(buffers.end(), {8192, 8192, 8192});
    const std::vector<std::size_t> sizes = recorded_allocations();
    std::size_t found = 0;
    for (std::size_t s : sizes) found += found < buffers.size() && s == buffers[found];
    EXPECT_EQ(found, buffers.size());
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 4100u), 10);  // history: exactly ten
    const std::vector<WindowCall> calls = recorded_window_calls();
    ASSERT_EQ(calls.size(), 2048u);
    for (int i = 0; i < 2048; ++i) {
      EXPECT_EQ(calls[i].type, 2);
      EXPECT_EQ(calls[i].i, i);
      EXPECT_EQ(calls[i].gain, 1.0f);
      EXPECT_EQ(calls[i].n, 2048);
    }
  }
}

// Closed while sweeping: the run no longer waits, draws its final frame, skips
// the three-second wait (the kit returns at once) and exits with 0.
TEST(ExitCodes, WindowClosedMidSweepEndsTheRunWithZero) {
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, bin_sine(44100, 100, 20000));
  RunOptions o;
  o.close_at = 100;
  RunResult r = run_viewer(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.presents, 100);  // nothing is shown after the close
  ASSERT_FALSE(r.trace.empty());
  EXPECT_EQ(r.trace.back(), "WaitWithMessages(3000)");
  // The final frame: the last clearing box, its floor and the last present.
  const std::vector<std::size_t> clears = find_all(r.trace, rect(40, 83, 1364, 443));
  ASSERT_FALSE(clears.empty());
  const std::vector<std::size_t> presents = find_all(r.trace, "PresentFrame()");
  EXPECT_EQ(presents.back(), r.trace.size() - 2);
  EXPECT_LT(clears.back(), presents.back());
  EXPECT_EQ(count_exact(std::vector<std::string>(r.trace.begin() + clears.back(), r.trace.end()),
                        line(100, 382, 1124, 382, grey_of(181))),
            1u);
}

TEST(ExitCodes, ClosedBeforeTheRecordingIsDecodedEndsWithZeroAndNoComplaint) {
  ScratchDir dir;
  write_wav("1.wav", 2, 44100, bin_sine(2 * 44100, 40, 8000));
  RunOptions o;
  o.close_at = 0;
  RunResult r = run_viewer(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.stderr_text, "");
  EXPECT_EQ(r.presents, 0);  // nothing is shown once closed
  EXPECT_TRUE(lines_of_colour(r.trace, YELLOW).empty());
  EXPECT_NE(r.log.find("the window was closed while decoding"), std::string::npos) << r.log;
  EXPECT_TRUE(r.log.ends_with("\nshutdown\n")) << r.log;
}

struct AllocationCase {
  std::size_t bytes;
  int nth;  // which allocation of that size fails
  const char* what;
};

TEST(ExitCodes, FailedAllocationReturnsOneWithOutOfMemory) {
  const AllocationCase cases[] = {
      {32768, 1, "first transform buffer"},
      {4100, 7, "a history array"},
      {8192, 3, "window table"},
      {sizeof(HeightTable), 1, "height table"},
  };
  for (const AllocationCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_wav("1.wav", 1, 44100, std::vector<std::int16_t>(3000, 0));
    fail_malloc_of_size(c.bytes, c.nth);
    RunResult r = run_viewer();
    EXPECT_TRUE(malloc_failure_happened());
    fail_malloc_of_size(0, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(count_prefix(r.trace, "Draw"), 0u);
    EXPECT_NE(r.stderr_text.find("out of memory"), std::string::npos) << r.stderr_text;
    EXPECT_TRUE(r.log.ends_with("\nshutdown\n")) << r.log;
  }
}

}  // namespace
