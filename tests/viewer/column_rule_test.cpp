// The column step with its work bounded by the picture presents exactly the
// surfaces of the straightforward order (every block fed, analysed, drawn).
// Linked into both layouts' test programs, each with its own column count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"
#include "layout.h"
#include "picture.h"
#include "viewer.h"
#include "viewer_fixture.h"
#include "wave_file.h"

namespace {

// A 16-bit PCM WAVE of `frames` frames whose first `written` frames hold a
// signal and whose rest is a hole in the file (reads as silence), so that a
// recording of hundreds of megabytes costs only what the sweep reads of it.
void write_sparse_wav(const std::string& path, int channels, long long frames, long long written) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames * channels * 2);
  // A rising tone whose loudness steps every few thousand frames, a second
  // tone in the right channel, bursts at full scale (ties of both extremes)
  // and some noise: blocks and columns all differ.
  std::vector<std::int16_t> s(static_cast<std::size_t>(written * channels));
  std::uint32_t noise = 7;
  for (long long i = 0; i < written; ++i) {
    const double t = static_cast<double>(i) / 44100;
    const double gain = 0.1 + 0.8 * ((i / 3000) % 7) / 6.0;
    for (int ch = 0; ch < channels; ++ch) {
      noise = noise * 1664525u + 1013904223u;
      double v = gain * std::sin(2 * M_PI * (200 + 3000 * t) * (ch + 1) * t);
      if ((i / 5000) % 11 == 3) v = v > 0 ? 1.0 : -1.0;
      const int x = static_cast<int>(std::lround(v * 32767)) + static_cast<int>(noise >> 28) - 8;
      s[static_cast<std::size_t>(i * channels + ch)] = static_cast<std::int16_t>(
          x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
    }
  }
  test_support::WaveFields f;
  f.channels = static_cast<std::uint16_t>(channels);
  const test_support::Bytes bytes = test_support::hand_wave(f, data_bytes, test_support::le_samples(s));
  ASSERT_TRUE(test_support::write_file(path, bytes, 44LL + data_bytes));
}

std::uint64_t surface_hash(const kit_headless::Frame& f) {
  std::uint64_t h = 1469598103934665603ull;
  const std::size_t n = static_cast<std::size_t>(f.width) * f.height;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ f.pixels[i]) * 1099511628211ull;
  return h;
}

// One run in the current directory, Escape held from present
// `escape_at`: the hash of every presented surface.
std::vector<std::uint64_t> presented_hashes(bool bounded, long escape_at) {
  kit_headless::reset();
  std::vector<std::uint64_t> hashes;
  kit_headless::set_frame_sink(
      [&hashes](const kit_headless::Frame& f) { hashes.push_back(surface_hash(f)); });
  kit_headless::script_key(KIT_KEY_ESCAPE, escape_at, 1L << 40);
  RunSettings settings;
  settings.bounded_column_work = bounded;
  EXPECT_EQ(spectrogram_run(settings), 0);
  kit_headless::reset();
  return hashes;
}

std::string log_text() {
  std::ifstream f("Log.txt");
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct RuleCase {
  int hop;
  int channels;
  long columns;  // columns swept before Escape
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << "hop " << c.hop << ", " << c.channels << " channels, " << c.columns << " columns";
}

class BoundedColumnWork : public testing::TestWithParam<RuleCase> {};

TEST_P(BoundedColumnWork, PresentsTheSameSurfaces) {
  const RuleCase c = GetParam();
  const int screen_columns = PLOT_WIDTH - LEFT_MARGIN;
  const long long frames = static_cast<long long>(c.hop) * screen_columns;
  ASSERT_EQ(frames_per_column(static_cast<int>(frames)), c.hop);
  ScratchDir dir;
  // The frames the sweep reads before Escape, and a column more.
  write_sparse_wav("1.wav", c.channels, frames, (c.columns + 1) * c.hop);
  const std::vector<std::uint64_t> bounded = presented_hashes(true, c.columns + 1);
  EXPECT_NE(log_text().find("mapped from the file"), std::string::npos) << log_text();
  const std::vector<std::uint64_t> full = presented_hashes(false, c.columns + 1);
  // Static picture, the columns, the final frame.
  ASSERT_EQ(full.size(), static_cast<std::size_t>(c.columns + 2));
  ASSERT_EQ(bounded.size(), full.size());
  for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(bounded[i], full[i]) << "present " << i;
  // The spectra change from column to column, so equal hashes mean something.
  EXPECT_NE(full[c.columns - 1], full[c.columns]);
}

// hop 1024: one block per column; 1280: a column whose last block falls on
// its last frame after a whole interval; 1365: columns whose block falls on
// their first or second frame; 3000: two or three; 7000: six or seven, the
// main layout's bound, which the window start of a kept block then precedes;
// 8191 (main) and 3071 (earlier): column 1's first kept block has its window
// start on the column's frame 1, the nearest late start;
// 10000 and 100000: many, far beyond the five generations of history.
INSTANTIATE_TEST_SUITE_P(
    Hops, BoundedColumnWork,
    testing::Values(RuleCase{1024, 1, 12}, RuleCase{1024, 2, 12}, RuleCase{1280, 1, 6},
                    RuleCase{1365, 2, 6}, RuleCase{3000, 1, 6},
                    RuleCase{3000, 2, 6}, RuleCase{7000, 1, 4}, RuleCase{7000, 2, 4},
                    RuleCase{8191, 1, 3}, RuleCase{3071, 2, 3},
                    RuleCase{10000, 1, 4}, RuleCase{10000, 2, 4}, RuleCase{100000, 1, 3},
                    RuleCase{100000, 2, 3}),
    [](const testing::TestParamInfo<RuleCase>& info) {
      return "hop" + std::to_string(info.param.hop) +
             (info.param.channels == 1 ? "_mono" : "_stereo");
    });

// The longest recording the layout sweeps has INT_MAX - (columns - 1)
// frames and is drawn (Escape after its first column); one frame more, which
// the kit still delivers, is refused as too long before anything is drawn.
TEST(RecordingLength, OneFramePastTheLayoutsBoundIsTooLong) {
  const long long longest = 2147483647LL - (PLOT_WIDTH - LEFT_MARGIN - 1);
  const struct {
    long long frames;
    int exit_code;
    long presents;  // static picture, column 0, final frame
  } cases[] = {{longest, 0, 3}, {longest + 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    ScratchDir dir;
    write_sparse_wav("1.wav", 1, c.frames, 0);
    RunOptions options;
    options.keys = {{KIT_KEY_ESCAPE, 2, 1L << 40}};
    const RunResult r = run_viewer(options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.presents, c.presents);
    EXPECT_EQ(r.stderr_text.find("too long") != std::string::npos, c.exit_code == 1) << r.stderr_text;
    EXPECT_NE(r.log.find("mapped from the file"), std::string::npos) << r.log;
    EXPECT_TRUE(r.log.ends_with("\nshutdown\n")) << r.log;
  }
}

// With the bound, a column draws its areas once however many blocks it holds;
// at hop 1024 every column after the first holds exactly one block (the
// first block needs 2048 frames), at hop 2047 the first block is column 1's
// first frame.
TEST(BoundedColumnWork, AreasDrawnPerColumn) {
  struct Case {
    int hop;
    std::vector<std::size_t> drawn;  // area drawings of each column before Escape
  };
  const Case cases[] = {
      {10000, {1, 1, 1, 1}},
      {1024, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {2047, {0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hop);
    ScratchDir dir;
    const long columns = static_cast<long>(c.drawn.size());
    write_sparse_wav("1.wav", 1, static_cast<long long>(c.hop) * (PLOT_WIDTH - LEFT_MARGIN),
                     (columns + 1) * c.hop);
    RunOptions options;
    options.keys = {{KIT_KEY_ESCAPE, columns + 1, 1L << 40}};
    const RunResult r = run_viewer(options);
    ASSERT_EQ(r.exit_code, 0);
    const std::vector<std::size_t> presents = find_all(r.trace, "PresentFrame()");
    ASSERT_EQ(presents.size(), c.drawn.size() + 2);  // static picture, columns, final frame
    const std::string clear = rect(LEFT_MARGIN, 83, PLOT_WIDTH, 443);
    for (std::size_t col = 0; col < c.drawn.size(); ++col) {
      const std::vector<std::string> column(r.trace.begin() + presents[col],
                                            r.trace.begin() + presents[col + 1]);
      EXPECT_EQ(count_exact(column, clear), c.drawn[col]) << "column " << col;
    }
  }
}

// Above 384 kHz the frequency scale has no tick: the picture has no tick
// line and no tick label in either layout (the main layout keeps its depth
// axis, one grey-91 line per area in each picture).
TEST(FrequencyTicks, NoneAbove384kHz) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    ScratchDir dir;
    write_wav("1.wav", channels, 384001, {});
    const RunResult r = run_viewer();
    ASSERT_EQ(r.exit_code, 0);
    std::size_t labels = 0;
    for (const std::string& e : r.trace) {
      labels += e.rfind("DrawTextFormatted", 0) == 0 && e.find("k\")") != std::string::npos;
    }
    EXPECT_EQ(labels, 0u);
    // Static picture and final frame.
    const std::size_t axes = LAYOUT_HAS_HISTORY ? 2u * channels : 0u;
    EXPECT_EQ(lines_of_colour(r.trace, GREY91).size(), axes);
  }
}

// Why only the last block of a column needs drawing: every pixel that the
// drawing of the areas touches (curves of all generations, floor grid or tick
// and level lines, legend glyphs) lies inside the areas' clearing boxes, which
// the next block fills first. Drawn here over a marked surface with spectra
// and history from the baseline to beyond the top border.
TEST(BoundedColumnWork, AreaDrawingStaysInsideTheClearingBoxes) {
  constexpr std::uint32_t MARK = 0xff123456u;
  for (int channels : {1, 2}) {
    for (int rate : {8000, 43900, 44100, 48000, 100000}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(rate) + " Hz");
      ScratchDir dir;
      kit_headless::reset();
      std::vector<std::uint32_t> shown;
      int width = 0;
      kit_headless::set_frame_sink([&](const kit_headless::Frame& f) {
        shown.assign(f.pixels, f.pixels + static_cast<std::size_t>(f.width) * f.height);
        width = f.width;
      });
      Picture p{};
      p.frequency = frequency_scale(rate);
      picture_geometry(channels, p);
      const int height = p.plot_height + 40 * channels;
      ConfigureScreen(PLOT_WIDTH, height, 32, 60);
      ASSERT_EQ(PlatformStartup(), 0);
      SelectDrawTarget(KIT_BACK_BUFFER);
      DrawRectangle(0, 0, PLOT_WIDTH, height, MARK, 1, 1);

      std::vector<std::vector<double>> spectra(2, std::vector<double>(SPECTRUM_BINS));
      std::vector<std::vector<int>> history(2 * HISTORY_DEPTH, std::vector<int>(SPECTRUM_BINS));
      Buffers b{};
      for (int ch = 0; ch < 2; ++ch) {
        // log10 magnitudes 0 .. 6: heights up to 192 (main) and 594 (earlier)
        for (int k = 0; k < SPECTRUM_BINS; ++k) spectra[ch][k] = (k * 37 % 61) / 10.0;
        b.spectrum[ch] = spectra[ch].data();
        for (int g = 0; g < HISTORY_DEPTH; ++g) {
          std::vector<int>& h = history[ch * HISTORY_DEPTH + g];
          for (int k = 0; k < SPECTRUM_BINS; ++k) h[k] = (k * 53 + g * 7) % 420;
          if (LAYOUT_HAS_HISTORY) b.history[ch][g] = h.data();
        }
      }
      draw_spectrum_areas(p, b);
      PresentFrame();
      PlatformShutdown();
      kit_headless::reset();

      ASSERT_EQ(width, PLOT_WIDTH);
      std::size_t outside_changed = 0, inside_changed = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < PLOT_WIDTH; ++x) {
          bool inside = false;
          for (int ch = 0; ch < channels; ++ch) {
            inside = inside || (x >= LEFT_MARGIN && y > p.area_top[ch] && y < p.area_bottom[ch]);
          }
          const bool changed = shown[static_cast<std::size_t>(y) * width + x] != MARK;
          (inside ? inside_changed : outside_changed) += changed;
        }
      }
      EXPECT_EQ(outside_changed, 0u);
      // The boxes were cleared and drawn in.
      EXPECT_GT(inside_changed, 0u);
    }
  }
}

// The heights that undrawn blocks hand to the history come from comparisons
// with the height steps; they must be those of the logarithm exactly, most of
// all at the magnitudes where the height steps up.
int height_by_logarithm(double magnitude) {
  return pixel_height(std::log10(magnitude >= 1.0 ? magnitude : 1.0));
}

TEST(MagnitudeHeight, EqualsThePixelHeightOfTheLogarithm) {
  HeightTable table;
  fill_height_table(table);
  const auto expect_height = [&](double m) {
    EXPECT_EQ(magnitude_height(m, table), height_by_logarithm(m)) << "magnitude " << m;
  };
  // At every step (found by bisection over the doubles) and a few units in
  // the last place either side, and at both ends of its range.
  for (int k = 1; k < HEIGHT_STEPS + 40; ++k) {
    double lo = 1.0, hi = std::pow(10.0, (k + 1.0) / LOG_SCALE);
    if (height_by_logarithm(hi) < k) continue;
    for (int i = 0; i < 200 && std::nextafter(lo, hi) < hi; ++i) {
      const double mid = lo + (hi - lo) / 2;
      (height_by_logarithm(mid) >= k ? hi : lo) = mid;
    }
    double m = hi;
    for (int u = 0; u < 6; ++u) m = std::nextafter(m, 0.0);
    for (int u = 0; u < 12; ++u, m = std::nextafter(m, 1e300)) expect_height(m);
    if (k < HEIGHT_STEPS) {
      for (double edge : table.step[k]) {
        expect_height(std::nextafter(edge, 0.0));
        expect_height(edge);
        expect_height(std::nextafter(edge, 1e300));
      }
    }
  }
  // The ends of the buckets that the magnitudes fall in, 64 an octave.
  for (int e = 0; e <= HEIGHT_OCTAVES; ++e) {
    for (int j = 0; j < 64; ++j) {
      const double edge = std::ldexp(1.0 + j / 64.0, e);
      for (double m : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 1e300)}) expect_height(m);
    }
  }
  // Magnitudes spread evenly in the logarithm, beyond the last step too.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> decades(0.0, 8.0);
  for (int i = 0; i < 200000; ++i) expect_height(std::pow(10.0, decades(rng)));
  // Below 1 (silence) and the odd values a transform could give.
  for (double m : {0.0, -0.0, 1e-300, 5e-324, 0.5, std::nextafter(1.0, 0.0), 1.0,
                   std::nextafter(1.0, 2.0), 2.0, -3.0, 1e30, 1e300,
                   std::numeric_limits<double>::quiet_NaN()}) {
    expect_height(m);
  }
}

}  // namespace
