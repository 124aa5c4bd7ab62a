// Shared fixtures of the viewer tests: a scratch working directory holding a
// "1.wav" written by the test, and an in-process run of WinMain on the
// headless kit with its drawing trace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Creates a fresh temporary directory, makes it the working directory and
// removes it again (with everything in it) at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes interleaved 16-bit samples as a PCM WAVE file.
void write_wav(const std::string& path, int channels, int sample_rate,
               const std::vector<std::int16_t>& interleaved);

// A full-scale-ish sine centred on bin `bin` of a 2048-point transform.
std::vector<std::int16_t> bin_sine(int frames, int bin, double amplitude);

// A key held while the presents made so far lie in [from, until), or with
// by_polls the key polls made so far (nothing is presented during a pause).
struct Keys {
  int key_code;
  long from;
  long until;
  bool by_polls = false;
};

struct RunResult {
  int exit_code = 0;
  long presents = 0;
  std::vector<std::string> trace;
  std::vector<std::uint32_t> last_frame;  // the last presented surface
  int width = 0;
  int height = 0;
  std::string stderr_text;
  std::string log;  // Log.txt of the working directory after the run

  std::uint32_t pixel(int x, int y) const { return last_frame[static_cast<std::size_t>(y) * width + x]; }
};

struct RunOptions {
  std::vector<Keys> keys;
  bool fail_startup = false;
  long close_at = -1;  // the window counts as closed after this many presents
  bool bounded_column_work = true;  // off: every analysis block is drawn
  std::function<void(long present)> on_present;  // called at each present, from 0
};

RunResult run_viewer(const RunOptions& options = {});

// Entries from the first "SelectDrawTarget" to the next "PresentFrame()", both
// included: the static picture.
std::vector<std::string> static_picture(const std::vector<std::string>& trace);
std::size_t count_prefix(const std::vector<std::string>& trace, const std::string& prefix);
std::size_t count_exact(const std::vector<std::string>& trace, const std::string& entry);
std::string line(int x1, int y1, int x2, int y2, std::uint32_t colour);
std::string text(int x, int y, const std::string& s);
std::string rect(int x1, int y1, int x2, int y2);
std::uint32_t grey_of(int v);
// The index of every entry equal to `entry`.
std::vector<std::size_t> find_all(const std::vector<std::string>& trace, const std::string& entry);

// The keys polled after the nth present (0 the static picture's), up to the
// next entry that is not a key poll.
std::vector<int> polls_after_present(const std::vector<std::string>& trace, std::size_t nth);

// Strokes: yellow lines as parsed (x1, y1, x2, y2).
struct Segment {
  int x1, y1, x2, y2;
  std::uint32_t colour;
};
bool parse_line(const std::string& entry, Segment& s);
std::vector<Segment> lines_of_colour(const std::vector<std::string>& trace, std::uint32_t colour);

// Pixel heights by bin of one curve of the main layout's waterfall, read from
// the one-pixel segments of `colour` in trace entries [from, to): generation
// g (0 the current curve) of an area whose bottom border is `bottom`. -1 for
// a bin that no drawn segment reaches.
std::vector<int> curve_heights(const std::vector<std::string>& trace, std::size_t from,
                               std::size_t to, std::uint32_t colour, int g, int bottom);
// Whether the segment ending at bin k (from k - 1 to k) of that curve is drawn.
std::vector<bool> segments_drawn(const std::vector<std::string>& trace, std::size_t from,
                                 std::size_t to, std::uint32_t colour, int g);

constexpr std::uint32_t YELLOW = 0xffffff00u;
constexpr std::uint32_t WHITE = 0xffffffffu;
constexpr std::uint32_t BLACK = 0xff000000u;

const std::uint32_t GREY91 = 0xff5b5b5bu;
const std::uint32_t GREY128 = 0xff808080u;

// "%2dk" of a tick label.
std::string tick_label(int khz);

// A mono recording of silence of frame_count frames at 44100 Hz: the column
// loop's counts (columns, strokes starting at left_margin, analysis blocks
// counted by the area's clearing box, which the final frame draws once more).
struct LoopCase {
  int frame_count;
  long columns;
  std::size_t strokes;
  std::size_t blocks;
};
void check_column_loop(const LoopCase& c, int left_margin, const std::string& clear_box);

// Tick offsets at 44100 Hz, trunc(k * 92.879822f), k = 1 .. 11.
extern const std::vector<int> TICKS_44100;
