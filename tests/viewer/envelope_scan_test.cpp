// The vector envelope scan against the frame-by-frame rule: strict
// comparisons, the maximum tested only when the minimum test fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "envelope_scan.h"

namespace {

std::vector<Extremes> in_order(const std::vector<std::int16_t>& s, int channels) {
  std::vector<Extremes> e(channels, Extremes{0, 0, 0, 0});
  const int frames = static_cast<int>(s.size()) / channels;
  for (int j = 0; j < frames; ++j) {
    for (int ch = 0; ch < channels; ++ch) {
      const int v = s[static_cast<std::size_t>(j * channels + ch)];
      if (v < e[ch].col_min) {
        e[ch].col_min = v;
        e[ch].min_at = j;
      } else if (v > e[ch].col_max) {
        e[ch].col_max = v;
        e[ch].max_at = j;
      }
    }
  }
  return e;
}

void expect_same(const std::vector<std::int16_t>& s, int channels, const std::string& what) {
  Extremes got[2] = {};
  scan_extremes(s.data(), static_cast<int>(s.size()) / channels, channels, got);
  const std::vector<Extremes> want = in_order(s, channels);
  for (int ch = 0; ch < channels; ++ch) {
    SCOPED_TRACE(what + ", channel " + std::to_string(ch));
    EXPECT_EQ(got[ch].col_min, want[ch].col_min);
    EXPECT_EQ(got[ch].col_max, want[ch].col_max);
    EXPECT_EQ(got[ch].min_at, want[ch].min_at);
    EXPECT_EQ(got[ch].max_at, want[ch].max_at);
  }
}

// Frames as a function of their index, for both channel counts.
template <typename F>
std::vector<std::int16_t> frames_of(int frames, int channels, F f) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(frames * channels));
  for (int j = 0; j < frames; ++j) {
    for (int ch = 0; ch < channels; ++ch) s[static_cast<std::size_t>(j * channels + ch)] = f(j, ch);
  }
  return s;
}

TEST(EnvelopeScan, MatchesTheFrameByFrameRule) {
  // Lengths around the vector widths (8 and 16 samples) and long ones.
  const std::vector<int> lengths = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1024, 4099, 100003};
  for (int channels : {1, 2}) {
    for (int n : lengths) {
      const std::string at = std::to_string(channels) + " ch, " + std::to_string(n) + " frames";
      expect_same(frames_of(n, channels, [](int, int) { return std::int16_t{0}; }), channels,
                  "silence, " + at);
      // Each extreme reached many times, first somewhere in the middle.
      expect_same(frames_of(n, channels,
                            [n](int j, int ch) {
                              const int p = (j * 7 + ch * 3) % 13;
                              const bool late = j >= n / 3;
                              return static_cast<std::int16_t>(late ? (p - 6) * 5000 : (p - 6) * 10);
                            }),
                  channels, "ties, " + at);
      // Full scale, reached first at frame 0 by the maximum.
      expect_same(frames_of(n, channels,
                            [](int j, int ch) {
                              return static_cast<std::int16_t>(j % 2 == ch ? 32767 : -32768);
                            }),
                  channels, "full scale, " + at);
      // One sign only: the other extreme stays 0 at index 0.
      expect_same(frames_of(n, channels,
                            [](int j, int ch) { return static_cast<std::int16_t>(1 + (j + ch) % 5); }),
                  channels, "positive, " + at);
      expect_same(frames_of(n, channels,
                            [](int j, int ch) { return static_cast<std::int16_t>(-1 - (j * ch) % 5); }),
                  channels, "negative, " + at);
    }
  }
}

TEST(EnvelopeScan, MatchesOnRandomFramesWithManyTies) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 400; ++trial) {
    const int channels = 1 + trial % 2;
    const int frames = static_cast<int>(rng() % 300);
    const int range = 1 + static_cast<int>(rng() % 4);  // values -range .. range
    std::vector<std::int16_t> s(static_cast<std::size_t>(frames * channels));
    for (std::int16_t& v : s) v = static_cast<std::int16_t>(static_cast<int>(rng() % (2 * range + 1)) - range);
    expect_same(s, channels, "trial " + std::to_string(trial));
  }
}

// Long columns: the scan works in chunks of samples, and the first frame that
// reaches an extreme may lie in any of them, with later chunks reaching it too.
TEST(EnvelopeScan, MatchesWithExtremesRepeatedAcrossChunks) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 60; ++trial) {
    const int channels = 1 + trial % 2;
    const int frames = 20000 + static_cast<int>(rng() % 60000);
    std::vector<std::int16_t> s(static_cast<std::size_t>(frames * channels));
    for (std::int16_t& v : s) v = static_cast<std::int16_t>(static_cast<int>(rng() % 2001) - 1000);
    // The extremes several times each, at random places; sometimes at full scale.
    const int peak = trial % 3 == 0 ? 32767 : 1500 + trial;
    for (int k = 0; k < 1 + trial % 4; ++k) {
      s[rng() % s.size()] = static_cast<std::int16_t>(peak);
      s[rng() % s.size()] = static_cast<std::int16_t>(-peak - 1);
    }
    expect_same(s, channels, "trial " + std::to_string(trial));
  }
}

// Only the extremes matter, not what lies beyond the frames asked for.
TEST(EnvelopeScan, ReadsOnlyTheFramesOfTheColumn) {
  std::vector<std::int16_t> s(64, 5);
  s[40] = -9000;  // beyond the 20 stereo frames scanned
  s[41] = 9000;
  Extremes got[2] = {};
  scan_extremes(s.data(), 20, 2, got);
  EXPECT_EQ(got[0].col_min, 0);
  EXPECT_EQ(got[1].col_max, 5);
  EXPECT_EQ(got[1].max_at, 0);
}

}  // namespace
