// The vector envelope scan against the frame-by-frame rule: strict
// comparisons, the maximum tested only when the minimum test fails.
#include <gtest/gtest.h>

#include <algorithm>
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

std::vector<ScanPath> paths_that_run() {
  std::vector<ScanPath> paths;
  for (ScanPath p : {ScanPath::portable, ScanPath::avx2}) {
    if (scan_path_runs(p)) paths.push_back(p);
  }
  return paths;
}

// The frames copied to `offset` samples past a 64-byte boundary, scanned by
// every path the processor runs and by the default one.
void expect_same_at(const std::vector<std::int16_t>& s, int channels, int offset,
                    const std::string& what) {
  std::vector<std::int16_t> room(s.size() + 64);
  const auto address = reinterpret_cast<std::uintptr_t>(room.data());
  std::int16_t* at = room.data() + (64 - address % 64) % 64 / 2 + offset;
  std::copy(s.begin(), s.end(), at);
  const std::vector<Extremes> want = in_order(s, channels);
  const int frames = static_cast<int>(s.size()) / channels;
  for (ScanPath path : paths_that_run()) {
    Extremes got[2] = {};
    scan_extremes_on(path, at, frames, channels, got);
    Extremes by_default[2] = {};
    scan_extremes(at, frames, channels, by_default);
    for (int ch = 0; ch < channels; ++ch) {
      SCOPED_TRACE(what + ", offset " + std::to_string(offset) + ", path " +
                   std::to_string(static_cast<int>(path)) + ", channel " + std::to_string(ch));
      EXPECT_EQ(got[ch].col_min, want[ch].col_min);
      EXPECT_EQ(got[ch].col_max, want[ch].col_max);
      EXPECT_EQ(got[ch].min_at, want[ch].min_at);
      EXPECT_EQ(got[ch].max_at, want[ch].max_at);
      EXPECT_EQ(by_default[ch].min_at, want[ch].min_at);
      EXPECT_EQ(by_default[ch].max_at, want[ch].max_at);
    }
  }
}

// At every sample's distance from a 64-byte boundary.
void expect_same(const std::vector<std::int16_t>& s, int channels, const std::string& what) {
  for (int offset = 0; offset < 32; ++offset) expect_same_at(s, channels, offset, what);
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
  // Lengths around the vector widths (8, 16 and 32 samples, after up to 15
  // taken one by one), around a chunk of 8192 samples, and long ones.
  const std::vector<int> lengths = {0,  1,  2,  3,  7,   8,    9,    15,   16,   17,
                                    23, 24, 31, 32, 33,  40,   47,   48,   63,   64,
                                    65, 100, 1024, 4095, 4096, 4097, 4099, 8193, 100003};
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

// A single full-scale frame at every place of short columns: every lane of
// the vectors, the samples before the first and after the last.
TEST(EnvelopeScan, FindsALonePeakAtEveryPlace) {
  for (int channels : {1, 2}) {
    for (int n : {1, 2, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 65}) {
      for (int peak = 0; peak < n; ++peak) {
        expect_same(frames_of(n, channels,
                              [peak](int j, int ch) {
                                if (j != peak) return static_cast<std::int16_t>(ch == 0 ? 3 : -3);
                                return static_cast<std::int16_t>(ch == 0 ? -32768 : 32767);
                              }),
                    channels,
                    std::to_string(channels) + " ch, " + std::to_string(n) + " frames, peak at " +
                        std::to_string(peak));
      }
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
    expect_same_at(s, channels, trial % 32, "trial " + std::to_string(trial));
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
    expect_same_at(s, channels, trial % 32, "trial " + std::to_string(trial));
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
