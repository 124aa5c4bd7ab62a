// The frequency scale, the time scale and the vertical geometry: computed once
// per run, the same in both layouts (only PLOT_WIDTH and LEFT_MARGIN differ).
#include "layout.h"
#include "viewer.h"

FrequencyScale frequency_scale(int sample_rate) {
  FrequencyScale f;
  f.px_per_khz = static_cast<float>(1024000 / (sample_rate * 0.5));
  // The tick spacing doubles with each class of rate: 1 kHz below 20 kHz,
  // 2 kHz up to 48 kHz, ... 16 kHz up to 384 kHz; above that no tick fits.
  constexpr int HIGHEST_RATE[] = {19999, 48000, 96000, 192000, 384000};
  f.tick_px = 1025.0f;
  f.tick_khz = 0;
  int khz = 1;
  for (const int highest : HIGHEST_RATE) {
    if (sample_rate <= highest) {
      f.tick_px = f.px_per_khz * khz;
      f.tick_khz = khz;
      break;
    }
    khz *= 2;
  }
  f.tick_step = static_cast<int>(f.tick_px + 0.5);
  return f;
}

int tick_count(const FrequencyScale& frequency) {
  int count = 0;
  for (int acc = frequency.tick_step; acc < SPECTRUM_BINS; acc += frequency.tick_step) {
    ++count;
  }
  return count;
}

int tick_offset(const FrequencyScale& frequency, int k) {
  // The int times the single-precision spacing, in single precision.
  return static_cast<int>(k * frequency.tick_px);
}

TimeScale time_scale(int frame_count, int sample_rate, int hop) {
  TimeScale t;
  t.duration = static_cast<float>(static_cast<double>(frame_count) / sample_rate);
  if (t.duration < 0.2) {
    t.div_seconds = 0.01;
    t.div_label = "10msec/div";
  } else if (t.duration < 2) {
    t.div_seconds = 0.1;
    t.div_label = "100msec/div";
  } else if (t.duration < 20) {
    t.div_seconds = 1;
    t.div_label = "1sec/div";
  } else if (t.duration < 200) {
    t.div_seconds = 10;
    t.div_label = "10sec/div";
  } else {
    t.div_seconds = 60;
    t.div_label = "1minute/div";
  }
  t.div_px = static_cast<int>(sample_rate * t.div_seconds / hop);
  return t;
}

int frames_per_column(int frame_count) {
  const int columns = PLOT_WIDTH - LEFT_MARGIN;
  // columns - 1 first: at the longest recording the run accepts, the sum is
  // exactly INT_MAX, and frame_count + columns alone would pass it.
  const int hop = (frame_count + (columns - 1)) / columns;
  return hop == 0 ? 1 : hop;
}

void picture_geometry(int channel_count, Picture& picture) {
  picture.channel_count = channel_count;
  if (channel_count == 1) {
    const int h = PLOT_HEIGHT_MONO;
    picture.plot_height = h;
    picture.zero_y[0] = (h - 361) / 2;
    picture.area_top[0] = h - 361;
    picture.area_bottom[0] = h;
    picture.zero_y[1] = picture.area_top[1] = picture.area_bottom[1] = 0;
    picture.divider_y = 0;
  } else {
    const int h = PLOT_HEIGHT_STEREO;
    picture.plot_height = h;
    picture.zero_y[0] = (h - 723) / 4;
    picture.zero_y[1] = 3 * (h - 723) / 4;
    picture.divider_y = (h - 723) / 2;
    picture.area_top[0] = h - 723;
    picture.area_bottom[0] = h - 361;
    picture.area_top[1] = h - 321;
    picture.area_bottom[1] = h + 40;
  }
}
