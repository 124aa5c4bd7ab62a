/*
 * Test helpers for the viewer. ScratchDir moves the process into a fresh temporary directory.
 * write_wav, usually with bin_sine, then puts "1.wav" there. run_viewer scripts the headless kit,
 * runs spectrogram_run in-process and gathers its exit code, stderr, drawing trace, last presented
 * frame and Log.txt. The rest build trace entries exactly as the kit prints them, or scan a trace
 * by prefix, exact match or parsed line segments. check_column_loop shows the required order:
 * ScratchDir, then write_wav, then run_viewer.
 */
#include "viewer_fixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/headless.h"
#include "kit/kit.h"
#include "viewer.h"

const std::vector<int> TICKS_44100 = {92, 185, 278, 371, 464, 557, 650, 743, 835, 928, 1021};

ScratchDir::ScratchDir() {
  // The old directory is saved before the change so the destructor can return to it.
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "viewer-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  if (mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = buf.data();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // Leave the directory before deleting it; the error_code overload keeps the destructor from
  // throwing.
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_wav(const std::string& path, int channels, int sample_rate,
               const std::vector<std::int16_t>& interleaved) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sample_rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT in a void helper returns only from write_wav, not from the calling test.
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // Frames are samples divided by channels: 10 stereo samples give 5 frames, and an odd trailing
  // sample is dropped. With no frames the file holds only a header.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  if (frames > 0) {
    EXPECT_EQ(sf_writef_short(f, interleaved.data(), frames), frames);
  }
  sf_close(f);
}

std::vector<std::int16_t> bin_sine(int frames, int bin, double amplitude) {
  std::vector<std::int16_t> v(frames);
  for (int i = 0; i < frames; ++i) {
    // The period is 2048 / bin samples, so with bin 4 and i = 128 the phase is pi / 2 and the
    // sample is round(amplitude).
    v[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * bin * i / 2048.0)));
  }
  return v;
}

RunResult run_viewer(const RunOptions& options) {
  // Resetting before and after keeps one run's scripts and sink out of the next.
  kit_headless::reset();
  kit_headless::set_trace(true);
  kit_headless::set_fail_startup(options.fail_startup);
  if (options.close_at >= 0) kit_headless::script_close(options.close_at);
  for (const Keys& k : options.keys) {
    if (k.by_polls) {
      kit_headless::script_key_polls(k.key_code, k.from, k.until);
    } else {
      kit_headless::script_key(k.key_code, k.from, k.until);
    }
  }
  RunResult r;
  // The sink runs during spectrogram_run and overwrites r each time, so only the last frame
  // survives; presents is the last index plus one.
  kit_headless::set_frame_sink([&r, &options](const kit_headless::Frame& f) {
    if (options.on_present) options.on_present(f.index);
    r.width = f.width;
    r.height = f.height;
    r.last_frame.assign(f.pixels, f.pixels + static_cast<std::size_t>(f.width) * f.height);
    r.presents = f.index + 1;
  });
  RunSettings settings;
  settings.bounded_column_work = options.bounded_column_work;
  testing::internal::CaptureStderr();
  r.exit_code = spectrogram_run(settings);
  r.stderr_text = testing::internal::GetCapturedStderr();
  r.trace = kit_headless::trace();
  // Read relative to the working directory, which is the ScratchDir during tests.
  std::ifstream log("Log.txt");
  r.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  // A failed start-up returns without a shutdown, which leaves the kit's log
  // open here; the next run must log in its own directory.
  if (options.fail_startup) PlatformShutdown();
  kit_headless::reset();
  return r;
}

std::vector<std::string> static_picture(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& e : trace) {
    // rfind at position 0 is a starts-with test. With no PresentFrame() the copy runs to the end
    // of the trace, and with no SelectDrawTarget the result is empty.
    if (!in && e.rfind("SelectDrawTarget", 0) == 0) in = true;
    if (in) out.push_back(e);
    if (in && e == "PresentFrame()") break;
  }
  return out;
}

std::size_t count_prefix(const std::vector<std::string>& trace, const std::string& prefix) {
  std::size_t n = 0;
  for (const std::string& e : trace) n += e.rfind(prefix, 0) == 0;
  return n;
}

std::size_t count_exact(const std::vector<std::string>& trace, const std::string& entry) {
  std::size_t n = 0;
  for (const std::string& e : trace) n += e == entry;
  return n;
}

std::vector<std::size_t> find_all(const std::vector<std::string>& trace, const std::string& entry) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] == entry) at.push_back(i);
  }
  return at;
}

std::string line(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  char b[96];
  std::snprintf(b, sizeof b, "DrawLineSegment(%d,%d,%d,%d,0x%08x,1)", x1, y1, x2, y2, colour);
  return b;
}

std::string text(int x, int y, const std::string& s) {
  char b[160];
  std::snprintf(b, sizeof b, "DrawTextFormatted(%d,%d,0xffc0c0c0,\"%s\")", x, y, s.c_str());
  return b;
}

std::string rect(int x1, int y1, int x2, int y2) {
  char b[96];
  std::snprintf(b, sizeof b, "DrawRectangle(%d,%d,%d,%d,0xff000000,1,1)", x1, y1, x2, y2);
  return b;
}

// grey_of(91) gives 0xff5b5b5b, which is GREY91.
std::uint32_t grey_of(int v) {
  return 0xff000000u | static_cast<std::uint32_t>(v) << 16 | static_cast<std::uint32_t>(v) << 8 |
         static_cast<std::uint32_t>(v);
}

bool parse_line(const std::string& entry, Segment& s) {
  // True only when all five numbers parse; a different trailing width is not detected.
  return std::sscanf(entry.c_str(), "DrawLineSegment(%d,%d,%d,%d,0x%x,1)", &s.x1, &s.y1, &s.x2,
                     &s.y2, &s.colour) == 5;
}

std::vector<Segment> lines_of_colour(const std::vector<std::string>& trace, std::uint32_t colour) {
  std::vector<Segment> out;
  for (const std::string& e : trace) {
    Segment s;
    if (parse_line(e, s) && s.colour == colour) out.push_back(s);
  }
  return out;
}

std::vector<int> polls_after_present(const std::vector<std::string>& trace, std::size_t nth) {
  std::vector<int> keys;
  std::size_t seen = 0;
  std::size_t i = 0;
  // i ends just past the (nth + 1)th PresentFrame(): nth = 0 stops after the first one. With fewer
  // presents i reaches the end and the result is empty.
  for (; i < trace.size() && seen <= nth; ++i) seen += trace[i] == "PresentFrame()";
  int key = 0;
  for (; i < trace.size() && std::sscanf(trace[i].c_str(), "IsKeyHeld(%d)", &key) == 1; ++i) {
    keys.push_back(key);
  }
  return keys;
}

namespace {

// Calls f(bin, y1, y2) for each one-pixel segment of the curve of generation g.
template <typename F>
void for_each_curve_segment(const std::vector<std::string>& trace, std::size_t from,
                            std::size_t to, std::uint32_t colour, int g, F f) {
  for (std::size_t i = from; i < to && i < trace.size(); ++i) {
    Segment s;
    if (parse_line(trace[i], s) && s.colour == colour && s.x2 - s.x1 == 1) {
      // Generation g is drawn 60 pixels further right, so x2 = 40 + 60g + bin: g = 1 and x2 = 105
      // give bin 5.
      const int bin = s.x2 - 40 - 60 * g;
      if (bin >= 1 && bin < 1025) f(bin, s.y1, s.y2);
    }
  }
}

}  // namespace

std::vector<int> curve_heights(const std::vector<std::string>& trace, std::size_t from,
                               std::size_t to, std::uint32_t colour, int g, int bottom) {
  std::vector<int> h(1025, -1);
  // Heights count up from the area's bottom, less 60 per generation: bottom 300, g = 0 and y = 250
  // give height 49.
  const int base = bottom - 1 - 60 * g;
  for_each_curve_segment(trace, from, to, colour, g, [&](int bin, int y1, int y2) {
    // Each segment sets both of its ends; where two segments meet, the later one wins.
    h[bin - 1] = base - y1;
    h[bin] = base - y2;
  });
  return h;
}

std::vector<bool> segments_drawn(const std::vector<std::string>& trace, std::size_t from,
                                 std::size_t to, std::uint32_t colour, int g) {
  std::vector<bool> drawn(1025, false);
  // Index 0 stays false, because segments start at bin 1.
  for_each_curve_segment(trace, from, to, colour, g, [&](int bin, int, int) { drawn[bin] = true; });
  return drawn;
}

std::string tick_label(int khz) {
  char b[16];
  // Single digits are padded: 5 gives " 5k".
  std::snprintf(b, sizeof b, "%2dk", khz);
  return b;
}

void check_column_loop(const LoopCase& c, int left_margin, const std::string& clear_box) {
  SCOPED_TRACE(c.frame_count);
  ScratchDir dir;
  write_wav("1.wav", 1, 44100, std::vector<std::int16_t>(c.frame_count, 0));
  RunResult r = run_viewer();
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.presents, c.columns + 2);  // static picture and final frame
  const std::vector<Segment> strokes = lines_of_colour(r.trace, YELLOW);
  ASSERT_EQ(strokes.size(), c.strokes);
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    EXPECT_EQ(strokes[i].x1, left_margin + static_cast<int>(i));
    EXPECT_EQ(strokes[i].x2, left_margin + 1 + static_cast<int>(i));
  }
  // One more than blocks, because the final frame draws the clearing box again.
  EXPECT_EQ(count_exact(r.trace, clear_box), c.blocks + 1);
}
