// The column step: one screen column's frames become one waveform stroke per
// channel and are fed to the sliding analysis windows.
#include "picture.h"
#include "viewer.h"

namespace {

struct Extremes {
  int col_min;
  int col_max;
  int min_at;
  int max_at;
};

// Strict comparisons, the second only when the first fails: the first frame
// that reached an extreme keeps its index.
void note_sample(Extremes& e, int v, int j) {
  if (v < e.col_min) {
    e.col_min = v;
    e.min_at = j;
  } else if (v > e.col_max) {
    e.col_max = v;
    e.max_at = j;
  }
}

// From the extreme reached first to the one reached second; the first end is
// stretched back to the previous stroke's end when that lies beyond it.
void draw_stroke(Extremes e, int& last_end, int column_x, int zero_y) {
  if (e.min_at < e.max_at) {
    if (last_end < e.col_min) e.col_min = last_end;
    DrawLineSegment(column_x, zero_y - e.col_min / WAVE_DIVISOR, column_x + 1,
                    zero_y - e.col_max / WAVE_DIVISOR, ColorFromRgb(255, 255, 0), 1);
    last_end = e.col_max;
  } else {
    if (last_end > e.col_max) e.col_max = last_end;
    DrawLineSegment(column_x, zero_y - e.col_max / WAVE_DIVISOR, column_x + 1,
                    zero_y - e.col_min / WAVE_DIVISOR, ColorFromRgb(255, 255, 0), 1);
    last_end = e.col_min;
  }
}

}  // namespace

void column_step(const ColumnStep& step, Sweep& sweep, Buffers& buffers,
                 const Picture& picture) {
  const int channels = step.channel_count;
  const int keep = FFT_POINTS - FFT_INTERVAL;
  Extremes extremes[MAX_CHANNELS] = {};
  for (int j = 0; j < step.hop; ++j) {
    for (int ch = 0; ch < channels; ++ch) note_sample(extremes[ch], sweep.cursor[ch], j);
    sweep.fill += 1;
    for (int ch = 0; ch < channels; ++ch) buffers.samples[ch][sweep.fill] = sweep.cursor[ch];
    if (sweep.fill >= FFT_POINTS - 1) {
      analysis_block(buffers, picture);
      for (int ch = 0; ch < channels; ++ch) {
        int* s = buffers.samples[ch];
        for (int i = 0; i < keep; ++i) s[i] = s[i + FFT_INTERVAL];
      }
      sweep.fill = keep - 1;
    }
    sweep.cursor += channels;
  }
  for (int ch = 0; ch < channels; ++ch) {
    draw_stroke(extremes[ch], sweep.last_end[ch], step.column_x, picture.zero_y[ch]);
  }
}
