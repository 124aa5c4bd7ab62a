// The viewer's run: constants, the plain structs that WinMain owns and passes
// down, and the steps shared by both layouts (scales, column step, analysis).
#pragma once

#include <cstdint>

constexpr int FFT_POINTS = 2048;
constexpr int FFT_DOUBLES = 4096;
constexpr int SPECTRUM_BINS = 1025;
constexpr int FFT_INTERVAL = 1024;
constexpr int HISTORY_DEPTH = 5;
constexpr int WAVE_DIVISOR = 800;
constexpr int MAX_CHANNELS = 2;
constexpr int PLOT_HEIGHT_MONO = 443;
constexpr int PLOT_HEIGHT_STEREO = 887;
constexpr int SCREEN_BITS = 32;
constexpr int SCREEN_RATE = 60;

// Spectrum bins run along x, one pixel each, from 0 Hz to half the rate.
struct FrequencyScale {
  float px_per_khz;  // pixels per kHz
  float tick_px;     // pixels between frequency ticks, unrounded
  int tick_khz;      // kHz between ticks; 0 when no tick fits
  int tick_step;     // tick_px rounded to whole pixels
};

// Columns run along x, one per hop of frames.
struct TimeScale {
  float duration;         // seconds of the whole recording
  double div_seconds;     // seconds per time division
  const char* div_label;  // the division as the picture names it
  int div_px;             // pixels (columns) per division; 0: no grid
};

// Where everything of one recording's picture lies; areas and strips are
// indexed by channel (0 mono or left, 1 right).
struct Picture {
  int channel_count;  // 1 or 2
  int plot_height;
  int zero_y[MAX_CHANNELS];
  int area_top[MAX_CHANNELS];
  int area_bottom[MAX_CHANNELS];
  int divider_y;  // the line between the stereo strips (0 in mono, not drawn)
  FrequencyScale frequency;
  TimeScale time;
};

// Where the pixel height of log10(magnitude) steps up: step[k] is a narrow
// range around the magnitude at which height k begins. Below it the height is
// surely less than k, from its top on surely k or more, whatever the rounding
// of log10. Magnitudes from 1 to 2^HEIGHT_OCTAVES fall in buckets, 64 an
// octave, that each hold at most one step: bucket_height is the height at the
// bucket's lowest magnitude (NO_BUCKET_HEIGHT: the bucket holds more steps).
constexpr int HEIGHT_STEPS = 600;
constexpr int HEIGHT_OCTAVES = 18;
constexpr int HEIGHT_BUCKETS = 64 * HEIGHT_OCTAVES;
constexpr std::uint16_t NO_BUCKET_HEIGHT = 0xffff;
struct HeightTable {
  double step[HEIGHT_STEPS][2];  // below, above; [0] unused
  std::uint16_t bucket_height[HEIGHT_BUCKETS];
};

// The buffer set, allocated once for two channels whatever the recording has.
// history[ch][g - 1] holds generation g (1 the newest); null in a layout
// without history.
struct Buffers {
  double* fft_buf[MAX_CHANNELS];
  int* bitrev_work;
  double* twiddle;
  double* spectrum[MAX_CHANNELS];
  int* history[MAX_CHANNELS][HISTORY_DEPTH];
  int* samples[MAX_CHANNELS];
  float* window_table;
  HeightTable* heights;
};

// State that the column step carries from column to column.
struct Sweep {
  const std::int16_t* cursor;  // next frame to read
  int fill;                    // index of the last sample written to the windows
  int last_end[MAX_CHANNELS];  // value at which each channel's last stroke ended
};

// What one call of the column step is asked to do.
struct ColumnStep {
  int hop;
  int column_x;
  int channel_count;
  // Only the work that can reach the picture: of a column's analysis blocks
  // the last ones whose heights can still be shown are analysed (the earlier
  // ones are neither fed nor analysed) and only the last is drawn. Off, every
  // block is fed, analysed and drawn; the presented pictures are the same.
  bool bounded_column_work;
};

// Choices of the run. WinMain runs with the defaults; tests call the run
// with other settings to compare against the straightforward order.
struct RunSettings {
  bool bounded_column_work = true;
};
// The whole run that WinMain performs; its result is the exit code.
int spectrogram_run(const RunSettings& settings);

FrequencyScale frequency_scale(int sample_rate);
TimeScale time_scale(int frame_count, int sample_rate, int hop);
// hop = ceil(frame_count / columns), at least 1.
int frames_per_column(int frame_count);
void picture_geometry(int channel_count, Picture& picture);

// Number of frequency ticks: decided by the rounded step.
int tick_count(const FrequencyScale& frequency);
// Offset of tick k (1-based) from bin 0: from the unrounded spacing.
int tick_offset(const FrequencyScale& frequency, int k);

void column_step(const ColumnStep& step, Sweep& sweep, Buffers& buffers,
                 const Picture& picture);
// Spectra of every channel; then the areas are drawn (drawn) or only the
// history is moved on (a block whose picture the next one covers).
void analysis_block(Buffers& buffers, const Picture& picture, bool drawn);
// The steps and buckets for the layout's LOG_SCALE.
void fill_height_table(HeightTable& table);
// pixel_height(log10(max(magnitude, 1))) (NaN counts as 1), mostly without
// the logarithm.
int magnitude_height(double magnitude, const HeightTable& table);
