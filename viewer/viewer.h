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
